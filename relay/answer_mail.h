#pragma once
// The mail that carries one web answer back to the form's reply address: plain 7-bit text whose body is the
// reply key, the uuencoded image of the posted fields, and the key again, so that the program finds the form
// and the record by the key and reads the fields from between the two copies.

#include "engine/web/web_answer.h"

#include <cstdint>
#include <ctime>
#include <string>

struct AnswerAddressing
{
    // Every text here has been checked to be free of line breaks.
    std::string sender;
    std::string recipient;
    std::string formName;
    std::int32_t recordId = 0;
};

// The body between and including the two key copies, with LF line ends.
std::string ComposeAnswerBody(const AnswerAddressing& addressing, CWWWForm& form);
// True when the program would read the body as a good web answer for this form and record.
bool AnswerBodyReadsBack(const std::string& body, const AnswerAddressing& addressing);
// The whole message with LF line ends, as a sendmail-compatible command takes it.
std::string ComposeAnswerMail(const AnswerAddressing& addressing, const std::string& body, std::time_t now);
