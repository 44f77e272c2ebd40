#pragma once
// Finds the respondent's answers in an e-mail reply to a form. The reply is cut down to the text between its two
// reply keys when both came back; its words are paired with the form's (engine/processing/word_compare.h), and
// every response whose neighbourhood was recognised yields the reply text that stands where the response stood
// in the form, without the form's delimiters, white space and quote marks around it.
//
// Bytes from 0x80 up separate words on both sides, so that a label with an accent pairs whatever character set
// the respondent's mail program sent it back in; the answers themselves keep those bytes.

#include "engine/model/form_info.h"
#include "engine/processing/parse_info.h"

#include <string_view>

class RichText;

// Fills the result (reset first) with the confidence, the quote prefix and one field per answer found, in form
// order; starts count from the beginning of the whole reply. False only when a word list cannot be built (the
// user has been told); a reply too short or too unlike the form gives true with confidence 0 or below 10 and no
// fields. With a view, the parsed text is shown in it with the recognised words in green.
bool ParseReplyText(const CFormInfo& form, std::string_view reply, CQNParseInfo& result, RichText* view = nullptr);
