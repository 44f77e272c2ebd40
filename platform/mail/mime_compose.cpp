#include "platform/mail/mime_compose.h"

#include "platform/core/codepage.h"
#include "platform/mail/gmime_handles.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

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
    unsigned char random[12];
    randombytes_buf(random, sizeof random);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id = "qn";
    for (const unsigned char byte : random) {
        id += HEX[byte >> 4];
        id += HEX[byte & 15];
    }
    return id + "@" + DomainOf(fromAddress);
}

// GMime's encoders write LF line ends; mail wants CR LF.
std::string WithCrLf(const unsigned char* data, std::size_t size)
{
    std::string out;
    out.reserve(size + size / 40);
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] != '\n')
            continue;
        out.append(text + start, i - start);
        out += "\r\n";
        start = i + 1;
    }
    out.append(text + start, size - start);
    if (!out.empty() && !out.ends_with("\r\n"))
        out += "\r\n";
    return out;
}

std::string Encoded(const std::string& content, GMimeContentEncoding encoding)
{
    GMimeEncoding encoder;
    g_mime_encoding_init_encode(&encoder, encoding);
    std::vector<char> out(g_mime_encoding_outlen(&encoder, content.size()) + 16);
    const std::size_t n = g_mime_encoding_flush(&encoder, content.data(), content.size(), out.data());
    return WithCrLf(reinterpret_cast<const unsigned char*>(out.data()), n);
}

std::string Base64(const std::string& content)
{
    return Encoded(content, GMIME_CONTENT_ENCODING_BASE64);
}

// Quoted-printable of a text with LF line ends: long lines get soft breaks that a reader joins again.
std::string QuotedPrintable(const std::string& text)
{
    return Encoded(text, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
}

std::string Utf8Header(const std::string& utf8)
{
    std::unique_ptr<char, GFreeDeleter> encoded(g_mime_utils_header_encode_text(nullptr, utf8.c_str(), "utf-8"));
    return encoded ? encoded.get() : "";
}

// Folds a header line at blanks so that no line grows past the usual length.
std::string Folded(const std::string& line)
{
    constexpr std::size_t WIDTH = 76;
    std::string out;
    std::size_t lineStart = 0;
    std::size_t lastBlank = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && i > 0)
            lastBlank = i;
        if (i - lineStart >= WIDTH && lastBlank != std::string::npos && lastBlank > lineStart) {
            out.append(line, lineStart, lastBlank - lineStart);
            out += "\r\n";
            lineStart = lastBlank;
            lastBlank = std::string::npos;
        }
    }
    out.append(line, lineStart, std::string::npos);
    return out + "\r\n";
}

std::string Mailbox(const std::string& name, const std::string& address)
{
    if (name.empty())
        return address;
    InternetAddress* mailbox = internet_address_mailbox_new(name.c_str(), address.c_str());
    std::unique_ptr<char, GFreeDeleter> text(internet_address_to_string(mailbox, nullptr, TRUE));
    g_object_unref(mailbox);
    return text ? text.get() : address;
}

// RFC 5322 date in English, whatever the process locale.
std::string DateHeader()
{
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", DAYS[local.tm_wday], local.tm_mday,
                  MONTHS[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

bool IsPlainParameter(const std::string& value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    });
}

// A file name parameter: quoted when it is plain, else in the charset form of RFC 2231.
std::string NameParameter(const char* key, const std::string& cp1252)
{
    if (IsPlainParameter(cp1252))
        return std::string(key) + "=\"" + cp1252 + "\"";
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded = std::string(key) + "*=utf-8''";
    for (const char c : Cp1252ToUtf8(cp1252)) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '.' || c == '-' || c == '_') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 15];
        }
    }
    return encoded;
}

std::string ContentTypeOf(const std::string& name)
{
    for (const auto& known : MIME_TYPES)
        if (EndsWith(name, known.extension))
            return std::string(known.type) + "/" + known.subtype;
    return "application/octet-stream";
}

std::string TextPart(const std::string& body)
{
    // The body's CR LF pairs become the encoder's line ends.
    std::string lf;
    lf.reserve(body.size());
    std::size_t start = 0;
    for (std::size_t i = body.find("\r\n"); i != std::string::npos; i = body.find("\r\n", start)) {
        lf.append(body, start, i - start);
        lf += '\n';
        start = i + 2;
    }
    lf.append(body, start, std::string::npos);
    const bool ascii = std::all_of(lf.begin(), lf.end(), [](char c) { return (c & 0x80) == 0; });
    return std::string("Content-Type: text/plain; charset=") + (ascii ? "us-ascii" : "utf-8") +
           "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + QuotedPrintable(ascii ? lf : Cp1252ToUtf8(lf));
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

    std::string& out = composed.bytes;
    out.reserve(2048 + mail.body.size() * 11 / 10 + (contents.empty() ? 0 : contents[0].size() * 14 / 10));
    out += "Date: " + DateHeader() + "\r\n";
    out += Folded("From: " + Mailbox(OneLine(mail.fromName), OneLine(mail.fromAddress)));
    out += Folded("To: " + Mailbox(OneLine(mail.toName), OneLine(mail.toAddress)));
    out += Folded("Subject: " + Utf8Header(OneLine(mail.subject)));
    out += "Message-ID: <" + MakeMessageId(mail.fromAddress) + ">\r\nMIME-Version: 1.0\r\n";
    if (!mail.autoSubmitted.empty())
        out += "Auto-Submitted: " + OneLine(mail.autoSubmitted) + "\r\n";
    if (mail.attachments.empty()) {
        out += TextPart(mail.body);
        return composed;
    }
    // "=-" cannot occur in quoted-printable or base64, so the boundary cannot occur in the parts.
    std::string boundary = "=-" + MakeMessageId("");
    boundary.erase(boundary.find('@'));
    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    // The line break before a boundary belongs to the boundary, so the text's own last one needs another.
    out += "--" + boundary + "\r\n" + TextPart(mail.body) + "\r\n";
    for (std::size_t i = 0; i < mail.attachments.size(); ++i) {
        const std::string name = OneLine(mail.attachments[i].name);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + ContentTypeOf(mail.attachments[i].name) + ";\r\n " +
               NameParameter("name", Utf8ToCp1252(name)) + "\r\n";
        out += "Content-Disposition: attachment;\r\n " + NameParameter("filename", Utf8ToCp1252(name)) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += Base64(contents[i]);
    }
    out += "--" + boundary + "--\r\n";
    return composed;
}
