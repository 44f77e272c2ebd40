#include "platform/mail/mime_decode.h"

#include "platform/core/ascii_case.h"
#include "platform/core/codepage.h"
#include "platform/mail/gmime_handles.h"
#include "platform/mail/html_text.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A failed conversion can leave the NUL bytes of a wide charset, and no stored text may hold one.
std::string WithoutNul(std::string text)
{
    std::erase(text, '\0');
    return text;
}

// Older Macintosh mail ends its lines with CR alone, which the parser takes for one long header.
bool EndsLinesWithBareCr(std::string_view bytes)
{
    const std::size_t end = bytes.find_first_of("\r\n");
    return end != std::string_view::npos && bytes[end] == '\r' && (end + 1 == bytes.size() || bytes[end + 1] != '\n');
}

std::string WithCrLf(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}

bool IsValidUtf8(std::string_view text, bool& hasMultiByte)
{
    hasMultiByte = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool IsSingleByteWestern(const std::string& charset)
{
    return charset.empty() || charset == "us-ascii" || charset == "ascii" || charset == "iso-8859-1" ||
           charset == "iso8859-1" || charset == "latin1" || charset == "latin-1" || charset == "windows-1252" ||
           charset == "cp1252" || charset == "iso-8859-15";
}

std::string Utf8(const char* text)
{
    return text ? std::string(text) : std::string();
}

// The decoded content of a leaf part.
std::string PartContent(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// The text of a text part as UTF-8 with LF line ends, HTML rendered.
std::string PartText(GMimePart* part)
{
    GMimeObject* object = GMIME_OBJECT(part);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    std::string text =
        CharsetToUtf8(PartContent(part), Utf8(g_mime_object_get_content_type_parameter(object, "charset")));
    std::string lf;
    lf.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t i = text.find('\r'); i != std::string::npos; i = text.find('\r', start)) {
        lf.append(text, start, i - start);
        lf += '\n';
        start = i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    lf.append(text, start, std::string::npos);
    if (g_mime_content_type_is_type(type, "text", "html"))
        return HtmlToText(lf);
    if (g_mime_content_type_is_type(type, "text", "enriched"))
        return EnrichedToText(lf);
    const std::string format = LowerAscii(Utf8(g_mime_content_type_get_parameter(type, "format")));
    if (format == "flowed")
        return UnwrapFlowed(lf, LowerAscii(Utf8(g_mime_content_type_get_parameter(type, "delsp"))) == "yes");
    return lf;
}

bool IsDispositionAttachment(GMimeObject* object)
{
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

bool IsAttachment(GMimeObject* object)
{
    return IsDispositionAttachment(object) ||
           (GMIME_IS_PART(object) && g_mime_part_get_filename(GMIME_PART(object)) != nullptr);
}

bool IsText(GMimeObject* object, const char* subtype)
{
    return GMIME_IS_PART(object) &&
           g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype);
}

// The kinds of text that a writer reads as the message, from the most to the least preferred.
constexpr const char* BODY_TYPES[] = {"plain", "html", "enriched"};

// The rank of a part that can be the body in BODY_TYPES; none for any other part. Mail programs give a
// file name to a text shown in the message, so only a part sent as an attachment is no body.
std::optional<std::size_t> BodyRank(GMimeObject* object)
{
    if (IsDispositionAttachment(object))
        return std::nullopt;
    for (std::size_t rank = 0; rank < std::size(BODY_TYPES); ++rank)
        if (IsText(object, BODY_TYPES[rank]))
            return rank;
    return std::nullopt;
}

bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

// The part that holds the body: plain text where the writer's program sent one, else HTML, else enriched.
GMimePart* FindBody(GMimeObject* object)
{
    if (GMIME_IS_PART(object))
        return BodyRank(object) ? GMIME_PART(object) : nullptr;
    if (!GMIME_IS_MULTIPART(object))
        return nullptr; // a message inside a message is not the body
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (g_mime_content_type_is_type(type, "multipart", "report"))
        return count > 0 ? FindBody(g_mime_multipart_get_part(multipart, 0)) : nullptr;
    if (g_mime_content_type_is_type(type, "multipart", "alternative")) {
        // The best rendering that holds any text: an empty plain part beside a full HTML one is no body.
        std::vector<std::pair<std::size_t, GMimePart*>> renderings;
        for (int i = 0; i < count; ++i)
            if (GMimePart* found = FindBody(g_mime_multipart_get_part(multipart, i)))
                renderings.emplace_back(*BodyRank(GMIME_OBJECT(found)), found);
        std::stable_sort(renderings.begin(), renderings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i + 1 < renderings.size(); ++i)
            if (!IsBlank(PartText(renderings[i].second)))
                return renderings[i].second;
        return renderings.empty() ? nullptr : renderings.back().second;
    }
    for (int i = 0; i < count; ++i)
        if (GMimePart* found = FindBody(g_mime_multipart_get_part(multipart, i)))
            return found;
    return nullptr;
}

std::string SafeFileName(const char* name, int index)
{
    std::string text = name ? Utf8ToCp1252(name) : "";
    // Only the last path element counts, so that no name can point elsewhere.
    if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos)
        text.erase(0, slash + 1);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == ':')
            c = '_';
    if (text.empty() || text == "." || text == "..")
        text = "attachment" + std::to_string(index + 1);
    return text;
}

std::string MessageText(GMimeMessage* message);

void CollectAttachments(GMimeObject* object, GMimePart* body, DecodedMail& mail)
{
    if (GMIME_IS_MESSAGE_PART(object)) {
        // A forwarded or attached message is how some mail programs send a reply: its text is what counts.
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
        if (!name)
            name = g_mime_object_get_content_type_parameter(object, "name");
        mail.attachments.push_back({SafeFileName(name, static_cast<int>(mail.attachments.size())),
                                    message ? MessageText(message) : std::string(), true});
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        // A delivery report carries the returned message; it is nobody's attachment.
        if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart", "report"))
            return;
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            CollectAttachments(g_mime_multipart_get_part(multipart, i), body, mail);
        return;
    }
    if (!GMIME_IS_PART(object) || GMIME_PART(object) == body)
        return;
    if (!IsAttachment(object) && BodyRank(object))
        return; // an alternative rendering of the body
    GMimePart* part = GMIME_PART(object);
    if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "message", "rfc822")) {
        // Mail programs also send a forwarded message base64 or quoted-printable encoded, which the parser leaves
        // a plain part: once decoded, it is read as the message it holds.
        mail.attachments.push_back(
            {SafeFileName(g_mime_part_get_filename(part), static_cast<int>(mail.attachments.size())),
             DecodeMime(PartContent(part), false).body, true});
        return;
    }
    mail.attachments.push_back(
        {SafeFileName(g_mime_part_get_filename(part), static_cast<int>(mail.attachments.size())), PartContent(part)});
}

std::string BodyText(GMimeObject* root, GMimePart* body)
{
    if (body)
        return ToMailText(PartText(body));
    if (root && GMIME_IS_MULTIPART(root) && g_mime_multipart_get_count(GMIME_MULTIPART(root)) == 0)
        // A multipart whose boundary never comes: its text is all in the prologue.
        return ToMailText(CharsetToUtf8(Utf8(g_mime_multipart_get_prologue(GMIME_MULTIPART(root))), ""));
    return {};
}

std::string MessageText(GMimeMessage* message)
{
    GMimeObject* root = g_mime_message_get_mime_part(message);
    return BodyText(root, root ? FindBody(root) : nullptr);
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The bytes of base64 text, which may be the texts of several encoded words one after the other: padding ends
// a word's bytes, and a word without it goes on in the next.
std::string DecodeBase64(std::string_view text)
{
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            bits = 0;
            count = 0;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0)
            continue;
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The bytes of a "Q" encoded word's text.
std::string DecodeQ(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct EncodedWord
{
    std::string charset;
    bool base64 = false;
    std::string_view text;
    std::size_t length = 0; // of the whole word, "=?" to "?="
};

std::optional<EncodedWord> ReadEncodedWord(std::string_view text)
{
    constexpr std::size_t MAX_CHARSET = 64;
    if (!text.starts_with("=?"))
        return std::nullopt;
    const std::size_t charsetEnd = text.find('?', 2);
    if (charsetEnd == std::string_view::npos || charsetEnd > 2 + MAX_CHARSET || charsetEnd + 2 >= text.size() ||
        text[charsetEnd + 2] != '?')
        return std::nullopt;
    const char encoding = static_cast<char>(text[charsetEnd + 1] | 0x20);
    if (encoding != 'b' && encoding != 'q')
        return std::nullopt;
    // A word's length is bounded, so that a header full of "=?" costs no more than one pass per word.
    constexpr std::size_t MAX_WORD = 4096;
    const std::size_t end = text.substr(0, MAX_WORD).find("?=", charsetEnd + 3);
    if (end == std::string_view::npos)
        return std::nullopt;
    EncodedWord word;
    // A language after '*' does not change the bytes.
    word.charset = LowerAscii(text.substr(2, std::min(text.find('*', 2), charsetEnd) - 2));
    word.base64 = encoding == 'b';
    word.text = text.substr(charsetEnd + 3, end - charsetEnd - 3);
    word.length = end + 2;
    return word;
}

// An unstructured header's text as UTF-8. Neighbouring encoded words are joined before their charset is
// converted, since mail programs split a character's bytes, or a base64 group, across two words.
std::string DecodeHeaderText(std::string_view raw)
{
    std::string out;
    std::string plain;         // text outside encoded words, not yet converted
    std::string pending;       // bytes of neighbouring encoded words in one charset, not yet converted
    std::string pendingBase64; // the base64 texts of the last of them, not yet decoded
    std::string pendingCharset;
    std::string blanks; // between two encoded words they vanish
    bool afterWord = false;
    const auto decode = [&] {
        pending += DecodeBase64(pendingBase64);
        pendingBase64.clear();
    };
    const auto flush = [&] {
        decode();
        out += CharsetToUtf8(pending, pendingCharset);
        pending.clear();
    };
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            if (c == ' ' || c == '\t')
                blanks += c; // a fold's line end goes, its blank stays
            ++i;
            continue;
        }
        if (const std::optional<EncodedWord> word = ReadEncodedWord(raw.substr(i))) {
            if (!afterWord) {
                out += CharsetToUtf8(plain, "") + blanks;
                plain.clear();
            } else if (word->charset != pendingCharset) {
                flush();
            }
            pendingCharset = word->charset;
            if (word->base64) {
                pendingBase64 += word->text;
            } else {
                decode();
                pending += DecodeQ(word->text);
            }
            blanks.clear();
            afterWord = true;
            i += word->length;
            continue;
        }
        if (afterWord)
            flush();
        afterWord = false;
        plain += blanks + c;
        blanks.clear();
        ++i;
    }
    flush();
    return out + CharsetToUtf8(plain, "");
}

std::string HeaderText(GMimeObject* object, const char* name)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, name) : nullptr;
    const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    if (!raw)
        return {};
    std::string text = DecodeHeaderText(raw);
    const auto first = text.find_first_not_of(" \t");
    text.erase(0, first == std::string::npos ? text.size() : first);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return WithoutNul(Utf8ToCp1252(text));
}

void ReadSender(GMimeMessage* message, DecodedMail& mail)
{
    mail.fromText = HeaderText(GMIME_OBJECT(message), "From");
    InternetAddressList* from = g_mime_message_get_from(message);
    InternetAddress* address =
        from && internet_address_list_length(from) > 0 ? internet_address_list_get_address(from, 0) : nullptr;
    // From may be a group; its first member then is the sender.
    while (address && INTERNET_ADDRESS_IS_GROUP(address)) {
        InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
        address = members && internet_address_list_length(members) > 0 ? internet_address_list_get_address(members, 0)
                                                                       : nullptr;
    }
    if (!address)
        return;
    mail.fromName = WithoutNul(Utf8ToCp1252(Utf8(internet_address_get_name(address))));
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
        mail.fromAddress =
            WithoutNul(Utf8ToCp1252(Utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))));
}

// The value of a header without its parameters and comments, trimmed; nothing when the header is absent.
std::optional<std::string> HeaderWord(GMimeHeaderList& headers, const char* name)
{
    GMimeHeader* header = g_mime_header_list_get_header(&headers, name);
    if (!header)
        return std::nullopt;
    const char* text = g_mime_header_get_value(header);
    std::string_view value = text ? text : "";
    value = value.substr(0, value.find_first_of("(;"));
    const std::size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::string();
    return std::string(value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1));
}

// The marks that responders, lists and bounces write. Auto-Submitted: "no" is a person's mail, any other value
// ("auto-replied", "auto-generated") a program's; so is a list's or a responder's Precedence, any of the
// responders' own headers, and an empty return path, which only mail that must not be answered has.
bool IsAutomatic(GMimeHeaderList& headers)
{
    if (const std::optional<std::string> value = HeaderWord(headers, "Auto-Submitted"))
        if (!EqualIgnoringCase(*value, "no"))
            return true;
    if (const std::optional<std::string> value = HeaderWord(headers, "Precedence"))
        for (const char* automatic : {"bulk", "junk", "list", "auto_reply"})
            if (EqualIgnoringCase(*value, automatic))
                return true;
    for (const char* responder : {"X-Autoreply", "X-Autorespond", "X-Auto-Response-Suppress"})
        if (g_mime_header_list_contains(&headers, responder))
            return true;
    if (GMimeHeader* header = g_mime_header_list_get_header(&headers, "Return-Path")) {
        const char* raw = g_mime_header_get_raw_value(header);
        std::string path;
        for (const char* c = raw ? raw : ""; *c; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
                path += *c;
        if (path == "<>")
            return true;
    }
    return false;
}

} // namespace

std::string CharsetToUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string name = LowerAscii(charset);
    bool multiByte = false;
    const bool utf8 = IsValidUtf8(bytes, multiByte);
    if (name == "utf-8" || name == "utf8" || IsSingleByteWestern(name)) {
        // Mail programs label texts wrongly in both directions; valid UTF-8 with non-ASCII bytes is UTF-8.
        if (utf8 && (multiByte || name == "utf-8" || name == "utf8"))
            return WithoutNul(std::string(bytes));
        return WithoutNul(Cp1252ToUtf8(bytes));
    }
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted =
        g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name.c_str(), nullptr, &written, &error);
    if (converted) {
        std::string out(converted, written);
        g_free(converted);
        return WithoutNul(std::move(out));
    }
    g_clear_error(&error);
    return WithoutNul(utf8 ? std::string(bytes) : Cp1252ToUtf8(bytes));
}

std::string UnwrapFlowed(std::string_view text, bool delSp)
{
    std::string out;
    out.reserve(text.size());
    bool joining = false;
    std::size_t joinedDepth = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::size_t depth = 0;
        while (depth < line.size() && line[depth] == '>')
            ++depth;
        std::string_view quote = line.substr(0, depth);
        line.remove_prefix(depth);
        // A blank after the quote marks is the writer's own on a paragraph's first line, stuffing elsewhere.
        const bool continues = joining && depth == joinedDepth;
        if (!line.empty() && line.front() == ' ' && (depth == 0 || continues))
            line.remove_prefix(1);
        if (joining && depth != joinedDepth)
            out += '\n'; // a change of quote depth ends a paragraph, flowed or not
        if (!joining || depth != joinedDepth)
            out += quote;
        const bool signature = line == "-- ";
        const bool flowed = !signature && !line.empty() && line.back() == ' ';
        if (flowed && delSp)
            line.remove_suffix(1);
        out += line;
        joining = flowed;
        joinedDepth = depth;
        if (!flowed && (end != std::string_view::npos))
            out += '\n';
    }
    return out;
}

std::string ToMailText(std::string_view utf8)
{
    // U+2007 and U+202F are no-break spaces outside the code page; they become blanks before conversion.
    std::string spaced;
    if (utf8.find("\xE2\x80") != std::string_view::npos) {
        spaced.reserve(utf8.size());
        std::size_t start = 0;
        for (std::size_t i = utf8.find("\xE2\x80"); i != std::string_view::npos; i = utf8.find("\xE2\x80", start)) {
            const bool noBreak = i + 2 < utf8.size() && (utf8[i + 2] == '\xAF' || utf8[i + 2] == '\x87');
            spaced.append(utf8.substr(start, i - start));
            if (noBreak) {
                spaced += ' ';
                start = i + 3;
            } else {
                spaced.append(utf8.substr(i, 2));
                start = i + 2;
            }
        }
        spaced.append(utf8.substr(start));
        utf8 = spaced;
    }
    const std::string text = Utf8ToCp1252(utf8);
    // Line ends become CR LF; U+00A0, which web mail puts into empty brackets, becomes a blank.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (std::size_t i = text.find_first_of("\r\n\xA0"); i != std::string::npos;
         i = text.find_first_of("\r\n\xA0", start)) {
        out.append(text, start, i - start);
        if (text[i] == '\xA0') {
            out += ' ';
        } else {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        start = i + 1;
    }
    out.append(text, start, std::string::npos);
    return WithoutNul(std::move(out));
}

DecodedMail DecodeMime(std::string_view bytes, bool withAttachments)
{
    EnsureGMime();
    DecodedMail mail;
    std::string withCrLf;
    if (EndsLinesWithBareCr(bytes)) {
        withCrLf = WithCrLf(bytes);
        bytes = withCrLf;
    }
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        mail.body = ToMailText(CharsetToUtf8(bytes, ""));
        return mail;
    }
    ReadSender(message.get(), mail);
    // GMime joins encoded words before it decodes them, so the padding of the first ends the subject there.
    mail.subject = HeaderText(GMIME_OBJECT(message.get()), "Subject");
    mail.messageId = Utf8(g_mime_message_get_message_id(message.get()));
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.get()));
    mail.receiptRequested = headers && (g_mime_header_list_contains(headers, "Disposition-Notification-To") ||
                                        g_mime_header_list_contains(headers, "Return-Receipt-To"));
    mail.autoSubmitted = headers && IsAutomatic(*headers);

    GMimeObject* root = g_mime_message_get_mime_part(message.get());
    GMimePart* body = root ? FindBody(root) : nullptr;
    mail.body = BodyText(root, body);
    if (withAttachments && root)
        CollectAttachments(root, body, mail);
    return mail;
}
