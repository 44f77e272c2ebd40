/*
 * Keeps attachment content in files on disk and brings message text into the form that goes out.
 * Text becomes bytes, bytes become a temporary file, and that file is handed to an attachment
 * whose destructor removes it. The base ReceiveMessage empties a message with Clear, and the base
 * SendMessage passes subject and body through NormalizeMailText.
 */
#include "mail/mail_message.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"

#include <cerrno>

CMailAttachment::CMailAttachment(int position, std::string fileName, std::string path)
    : m_position(position), m_fileName(std::move(fileName)), m_path(std::move(path))
{
}

CMailAttachment::~CMailAttachment()
{
    if (!m_path.empty())
        RemoveFile(m_path, false);
}

CMailMessage::CMailMessage() = default;

// A reused message must carry nothing over from the one read before, so a field added to the class
// has to be reset here too.
void CMailMessage::Clear()
{
    m_body.clear();
    m_sender.clear();
    m_recipient.clear();
    m_displayName.clear();
    m_subject.clear();
    m_messageType.clear();
    m_messageId.clear();
    m_received = 0;
    m_date = CDateTime();
    m_errorCode = MAIL_SUCCESS;
    m_deferred.clear();
    m_unread = 0;
    m_sent = 0;
    m_receiptRequested = 0;
    m_unreadable.clear();
    m_autoSubmitted = false;
    m_autoSubmittedAs.clear();
    m_attachments.SetSize(0);
}

void CMailMessage::AddAttachmentFile(const std::string& path, const std::string& fileName, int position)
{
    if (!FileExists(path))
        ThrowKSException("Unable to find attachment '" + path + "'.");
    m_attachments.Add(std::make_unique<CMailAttachment>(position, fileName, path));
}

void CMailMessage::AddAttachmentFromText(const std::string& text, const std::string& fileName, int position)
{
    AddAttachmentFromBytes(std::vector<std::uint8_t>(text.begin(), text.end()), fileName, position);
}

void CMailMessage::AddAttachmentFromBytes(const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                          int position)
{
    const std::string path = MakeTempFileName();
    try {
        // A write that returns false becomes a CFileException here, so that it reaches the same
        // handler as one that throws; errno must be read before another call changes it.
        if (!WriteBufferFile(path, bytes, false))
            CFileException::ThrowErrno(errno, path);
    } catch (const CFileException& failure) {
        // A full or unusable temporary folder is the machine's fault, not this message's: whoever sends it stops
        // and tries again later, and no half-written file stays behind. The text names the kind of file, not its
        // random name, so that the same fault reads the same in every cycle.
        RemoveFile(path, false);
        // Keeps the slash: "/tmp/x" gives "/tmp/". Without a slash, npos + 1 wraps to 0 and the
        // folder is empty.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        ThrowKSException(FileExceptionText(failure, folder + "qn*.tmp"));
    }
    m_attachments.Add(std::make_unique<CMailAttachment>(position, fileName, path));
}

void NormalizeMailText(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Works per byte, so a two-byte UTF-8 letter becomes two blanks.
        if (c >= 0x80) {
            out += ' ';
        } else if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
            // A lone LF or a lone CR each becomes a pair, while an existing CR LF passes through
            // unchanged. Text that is already normalized therefore stays the same on a second run.
            out += "\r\n";
        } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            out += "\r\n";
        } else {
            out += static_cast<char>(c);
        }
    }
    text = std::move(out);
}
