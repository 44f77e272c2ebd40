#include "platform/mail/mime_compose.h"

#include "platform/core/codepage.h"
#include "platform/core/temp_folder.h"
#include "platform/mail/gmime_handles.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {

struct MimeTypeByExtension
{
    const char* extension;
    const char* type;
    const char* subtype;
};

constexpr MimeTypeByExtension MIME_TYPES[] = {
    {".htm", "text", "html"}, {".html", "text", "html"}, {".txt", "text", "plain"},
    {".csv", "text", "csv"},  {".xml", "text", "xml"},   {".pdf", "application", "pdf"},
};

// One line: breaks and other controls become blanks.
std::string OneLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return Cp1252ToUtf8(out);
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return false;
    bytes = std::move(content).str();
    return true;
}

std::string DomainOf(const std::string& address)
{
    const auto at = address.rfind('@');
    std::string domain = at == std::string::npos ? "" : address.substr(at + 1);
    for (char c : domain)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return "quorin.invalid";
    return domain.empty() ? "quorin.invalid" : domain;
}

// "<random>@<domain of the sender>", unguessable so that replies cannot be forged from it.
std::string MakeMessageId(const std::string& fromAddress)
{
    std::string name = UniqueTempName("", "");
    name.pop_back(); // the '.' before the empty extension
    return name + "@" + DomainOf(fromAddress);
}

GMimeObject* TextPart(const std::string& body)
{
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    // The body arrives with CR LF; GMime writes the line ends of the message format itself.
    std::string lf;
    lf.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i)
        if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n'))
            lf += body[i];
    g_mime_text_part_set_text(text, Cp1252ToUtf8(lf).c_str());
    g_mime_part_set_content_encoding(GMIME_PART(text), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(text);
}

GMimeObject* AttachmentPart(const OutgoingAttachment& attachment, const std::string& content)
{
    const char* type = "application";
    const char* subtype = "octet-stream";
    for (const auto& known : MIME_TYPES)
        if (EndsWith(attachment.name, known.extension)) {
            type = known.type;
            subtype = known.subtype;
        }
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(content.data(), content.size()));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, OneLine(attachment.name).c_str());
    return GMIME_OBJECT(part);
}

} // namespace

void EnsureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

ComposedMail ComposeMime(const OutgoingMail& mail)
{
    EnsureGMime();
    ComposedMail composed;
    std::vector<std::string> contents(mail.attachments.size());
    for (std::size_t i = 0; i < mail.attachments.size(); ++i)
        if (!ReadWhole(mail.attachments[i].path, contents[i])) {
            composed.unreadableAttachment = static_cast<int>(i);
            return composed;
        }

    GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, OneLine(mail.fromName).c_str(),
                               OneLine(mail.fromAddress).c_str());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, OneLine(mail.toName).c_str(),
                               OneLine(mail.toAddress).c_str());
    g_mime_message_set_subject(message.get(), OneLine(mail.subject).c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    g_mime_message_set_message_id(message.get(), MakeMessageId(mail.fromAddress).c_str());

    GObjectPtr<GMimeObject> body(TextPart(mail.body));
    if (mail.attachments.empty()) {
        g_mime_message_set_mime_part(message.get(), body.get());
    } else {
        GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), body.get());
        for (std::size_t i = 0; i < mail.attachments.size(); ++i) {
            GObjectPtr<GMimeObject> part(AttachmentPart(mail.attachments[i], contents[i]));
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, out.get());
    g_mime_format_options_free(options);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    composed.bytes.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    return composed;
}
