#pragma once
// Reads a received message into what its writer saw: the body is the plain part of the message (or the text of
// its HTML or enriched part when there is none, or when it is empty) in Windows-1252 with CR LF, whatever the line
// ends, transfer encoding, charset (also a missing or wrong one) and format=flowed. No-break spaces become blanks,
// and no text holds a NUL. A forwarded or attached message is an attachment that holds its text; the returned
// message inside a delivery report is neither body nor attachment. A message that cannot be parsed gives its raw
// text as the body.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReceivedAttachment
{
    // The name that the mail gives, without any folder part; never decides where a file is written.
    std::string name;
    std::string content;
    // A forwarded or attached message: content is its text, as the body of a message is.
    bool message = false;
};

struct DecodedMail
{
    // The From header as it reads, for a sender that the mailbox below misses ("Big Bug bb@bug.com").
    std::string fromText;
    // The address of the first mailbox of From, as the parser reads it; empty when From reads as none.
    std::string fromAddress;
    std::string fromName;
    std::string subject;
    std::string body;
    // The Message-ID header, without angle brackets.
    std::string messageId;
    bool receiptRequested = false;
    // A program sent it (an absence notice, a bounce, a list): an Auto-Submitted header other than "no", a
    // Precedence of bulk, junk, list or auto_reply, an X-Autoreply, X-Autorespond or X-Auto-Response-Suppress
    // header, or an empty return path.
    bool autoSubmitted = false;
    std::vector<ReceivedAttachment> attachments;
};

DecodedMail DecodeMime(std::string_view bytes, bool withAttachments);

// Bytes in the named charset as UTF-8, without NUL; a missing, unknown or wrong charset is guessed from the bytes.
std::string CharsetToUtf8(std::string_view bytes, std::string_view charset);
// Joins the soft-broken lines of a format=flowed text (LF line ends), removing the stuffed blanks.
std::string UnwrapFlowed(std::string_view text, bool delSp);
// UTF-8 text as Windows-1252 with CR LF line ends and no-break spaces as blanks.
std::string ToMailText(std::string_view utf8);
