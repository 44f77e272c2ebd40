#pragma once
// One message to send or one message just read, with its attachments. An attachment owns a file on disk and
// deletes it when it goes, so a message leaves no files behind once it goes out of scope.

#include "foundation/ks_array.h"
#include "platform/core/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

class CMailAttachment
{
public:
    CMailAttachment(int position, std::string fileName, std::string path);
    ~CMailAttachment();
    CMailAttachment(const CMailAttachment&) = delete;
    CMailAttachment& operator=(const CMailAttachment&) = delete;

    // The character position in the body as the mail system reports or takes it; -1 for none.
    int m_position = -1;
    // The name under which the attachment travels, such as "WebForm.htm".
    std::string m_fileName;
    // The file that holds the content; the attachment owns it.
    std::string m_path;
};

// Simple MAPI's numbering of a send's result, kept in CMailMessage::m_errorCode.
enum MailResult : int
{
    MAIL_SUCCESS = 0,
    MAIL_FAILURE = 2,
    MAIL_UNKNOWN_RECIPIENT = 14,
};

class CMailMessage
{
public:
    CMailMessage();
    CMailMessage(const CMailMessage&) = delete;
    CMailMessage& operator=(const CMailMessage&) = delete;

    void Clear();
    CMailAttachment* GetAttachment(int index) const { return m_attachments.GetAt(index); }
    // Adds an attachment that takes over the existing file at path; throws when there is none.
    void AddAttachmentFile(const std::string& path, const std::string& fileName, int position);
    // Writes the content into a new temporary file and attaches it. A file that cannot be written (a full
    // temporary folder) throws CKSException with the file's error and leaves no file behind.
    void AddAttachmentFromText(const std::string& text, const std::string& fileName, int position);
    void AddAttachmentFromBytes(const std::vector<std::uint8_t>& bytes, const std::string& fileName, int position);

    std::string m_body;
    std::string m_sender;
    // A plain address or one with a type prefix ("SMTP:ann@example.org").
    std::string m_recipient;
    std::string m_displayName;
    std::string m_subject;
    std::string m_messageType;
    // The mail system's id of a received message; "FORM:record id" for an outgoing one.
    std::string m_messageId;
    int m_received = 0;
    // When the transport read the message, or when it was composed.
    CDateTime m_date;
    int m_errorCode = MAIL_SUCCESS;
    // A send that the server put off for now, in its words (with an error code): the message may go on a later
    // run.
    std::string m_deferred;
    int m_unread = 0;
    int m_sent = 0;
    int m_receiptRequested = 0;
    // Why a received message could not be read (its file, the server's copy, an attachment that could not be
    // saved); empty when it was read. Such a message carries its id and what could be read of it, and stays in
    // the mailbox as it came.
    std::string m_unreadable;
    // A received message that says it was sent by a program, not by a person (an Auto-Submitted header other
    // than "no", or another mark of responders and lists): an answer to it would be answered again.
    bool m_autoSubmitted = false;
    // For a message to send: the value of its Auto-Submitted header ("auto-generated", "auto-replied"), which
    // tells responders not to answer it; empty for none.
    std::string m_autoSubmittedAs;
    CKSArray<CMailAttachment> m_attachments;
};

// Makes every line end CR LF and every byte 7-bit (bytes from 0x80 up become blanks), as transports send.
void NormalizeMailText(std::string& text);
