#pragma once
// Turns an outgoing message into MIME bytes: headers with Date and Message-ID, a quoted-printable text part (so
// that long lines arrive unbroken) and each attachment in base64. Texts come in Windows-1252; line breaks in
// names and the subject are turned into blanks, so that no text can add a header.

#include <string>
#include <vector>

struct OutgoingAttachment
{
    // The name under which the file travels.
    std::string name;
    std::string path;
};

struct OutgoingMail
{
    std::string fromAddress;
    std::string fromName;
    std::string toAddress;
    std::string toName;
    std::string subject;
    std::string body;
    std::vector<OutgoingAttachment> attachments;
    // The Auto-Submitted header's value; no header when empty.
    std::string autoSubmitted;
};

struct ComposedMail
{
    std::string bytes;
    // The index of the first attachment whose file could not be read; -1 when all were.
    int unreadableAttachment = -1;
};

// Nothing is composed when an attachment cannot be read.
ComposedMail ComposeMime(const OutgoingMail& mail);
