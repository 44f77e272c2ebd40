/*
 * Fills a CWWWForm with name and value pairs from two directions: a CGI request through
 * ReadCgiInput, or a mailed answer through DecodeWebAnswer. ReadCgiInput adds the decoded pairs
 * first and then looks up the form name and the wait among them. DecodeWebAnswer either restores a
 * serialized form or splits hexadecimal text into NUL-terminated strings. Both drop the earlier
 * responses before they start, so a form object can be filled again.
 */
#include "engine/web/web_answer.h"

#include "engine/processing/reply_key.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "platform/core/ascii_case.h"
#include "platform/core/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <span>
#include <vector>

QN_IMPLEMENT_SERIAL(CWWWResponse, 1, false)
QN_IMPLEMENT_SERIAL(CWWWForm, 1, false)

namespace {

constexpr std::uint16_t FORM_SCHEMA = 0;
// In seconds. ReadCgiInput turns a longer wait into 0, it does not cap it.
constexpr std::int32_t MAX_WAIT = 900;

std::string Trimmed(std::string_view text)
{
    // The cast matters: std::isspace is undefined for a negative char, which a byte above 127 can
    // be.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// "%xx" becomes that byte and '+' a blank; everything else stays.
void UrlDecode(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // An incomplete or invalid escape is kept as typed: "100%" and "%4" stay, while "%41"
            // becomes "A".
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

// The bytes of a text of hexadecimal pairs; anything between the pairs (line breaks, blanks) is passed over.
std::vector<std::uint8_t> ReadHexPairs(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size();) {
        const int high = HexDigitValue(text[i]);
        if (high < 0) {
            ++i;
            continue;
        }
        const int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        // A digit without a partner becomes a byte of its own, so "41 0 42" gives 0x41, 0x00, 0x42
        // and a zero written as one digit still ends a string.
        if (low < 0) {
            bytes.push_back(static_cast<std::uint8_t>(high));
            ++i;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            i += 2;
        }
    }
    return bytes;
}

// Splits NUL-terminated strings into name and value pairs, each a posted field; a name at the very end gets an
// empty value.
void SplitNameValues(std::span<const std::uint8_t> bytes, CWWWForm& form)
{
    const auto next = [&bytes](std::size_t& pos) {
        std::string text;
        while (pos < bytes.size() && bytes[pos] != 0)
            text += static_cast<char>(bytes[pos++]);
        return text;
    };
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::string name = next(pos);
        // Steps over the NUL. At the end of the data this moves pos past the size, which the
        // comparisons with "<" allow for.
        ++pos;
        std::string value;
        if (pos < bytes.size())
            value = next(pos);
        ++pos;
        form.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, std::move(name), std::move(value)));
    }
}

// Splits "name=value&name=value", URL-decoding both; pairs with an empty value are dropped, names are trimmed
// and upper-cased.
void AddPairs(std::string_view text, std::int32_t type, CWWWForm& form)
{
    while (!text.empty()) {
        const std::size_t equals = text.find('=');
        // Text without a further '=' ends the parsing; the pairs added before it stay.
        if (equals == std::string_view::npos)
            return;
        const std::size_t amp = text.find('&', equals + 1);
        std::string name(text.substr(0, equals));
        // The pair is cut out before decoding, so an encoded "%26" or "%3D" inside a value does
        // not split it.
        std::string value(text.substr(equals + 1, amp == std::string_view::npos ? amp : amp - equals - 1));
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (value.empty())
            continue;
        UrlDecode(name);
        UrlDecode(value);
        name = Trimmed(name);
        // Upper case makes the exact comparison in FindValue work however the page spelt the name:
        // "qn%3Aform=My+Form&x=" adds only "QN:FORM" with "My Form".
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        form.m_responses.Add(std::make_unique<CWWWResponse>(type, std::move(name), std::move(value)));
    }
}

} // namespace

void CWWWResponse::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
        archive << m_type << m_name << m_value;
    else
        archive >> m_type >> m_name >> m_value;
}

CWWWForm::CWWWForm()
{
    // FindValue depends on this match function, which compares names with regard to case.
    m_responses.SetMatch([](const std::string& name, const CWWWResponse& response) { return response.m_name == name; });
}

void CWWWForm::Serialize(CArchive& archive)
{
    // Both branches must keep the same order: schema, wait, form name, directory, then the
    // responses.
    std::uint16_t schema = FORM_SCHEMA;
    SerializeSchemaVersion(FORM_SCHEMA, schema, archive);
    if (archive.IsStoring())
        archive << m_wait << m_formName << m_directory;
    else
        archive >> m_wait >> m_formName >> m_directory;
    m_responses.Serialize(archive);
}

const std::string* CWWWForm::FindValue(std::string_view name) const
{
    const CWWWResponse* response = m_responses.Find(std::string(name));
    return response ? &response->m_value : nullptr;
}

void CWWWForm::ReadCgiInput(std::string_view postedBody, std::string_view queryString)
{
    RemoveAllResponses();
    AddPairs(postedBody, WEB_FIELD_POSTED, *this);
    AddPairs(queryString, WEB_FIELD_POSTED, *this);
    const std::string* form = FindValue("QN:FORM");
    // Assigned even when the field is absent, so that no name is left from an earlier request.
    m_formName = form ? *form : std::string();
    m_wait = 0;
    if (const std::string* wait = FindValue("QN:WAIT")) {
        std::int32_t seconds = 0;
        const auto [end, error] = std::from_chars(wait->data(), wait->data() + wait->size(), seconds);
        // Text that does not begin with a number, an overflow, a negative number or one above the
        // limit leaves the wait at 0: "900" is taken, "901" is not.
        if (error == std::errc() && seconds >= 0 && seconds <= MAX_WAIT)
            m_wait = seconds;
    }
}

bool DecodeWebAnswer(std::string_view data, std::int32_t version, CWWWForm& form)
{
    form.RemoveAllResponses();
    switch (version) {
    case KEYDATA_ARCHIVE: {
        const std::vector<std::uint8_t> image = UuDecode(data);
        // A damaged answer comes from outside: it is booked, not shown.
        if (image.empty() || !LoadObjectFromBytes(image, form, false)) {
            // A load that fails midway may already have added responses; the caller must get none.
            form.RemoveAllResponses();
            return false;
        }
        return true;
    }
    case KEYDATA_HEXPAIRS: {
        const std::vector<std::uint8_t> bytes = ReadHexPairs(data);
        if (bytes.empty())
            return false;
        // Only the responses are filled here; the form name, directory and wait keep their values,
        // and names are stored as they came.
        SplitNameValues(bytes, form);
        return true;
    }
    default:
        return false;
    }
}

std::string WritePage(std::string_view text, std::string_view title)
{
    // The empty line after the content type ends the CGI header; what follows it is the page.
    return Sprintf("Content-Type: text/html\n\n<head><title>%s</title></head>\n<body>\n<h1>%s</h1>\n%s<hr></body>\n",
                   title, title, text);
}
