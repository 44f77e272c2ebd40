#include "engine/web/html_template.h"

#include "engine/document/qn_doc.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/text_search.h"
#include "platform/core/format.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr std::string_view FIELD_TAGS[] = {"input", "option", "password", "textarea", "select"};
constexpr std::string_view VALUED_TYPES[] = {"password", "hidden", "checkbox", "radio", "text", "textarea", "option"};
constexpr std::string_view CHOICE_TYPES[] = {"checkbox", "radio", "option"};
constexpr std::string_view TEXTAREA_END = "</textarea>";
constexpr std::size_t DESCRIBED_CHARACTERS = 80;

bool IsTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

template <std::size_t N>
bool IsOneOf(std::string_view word, const std::string_view (&list)[N])
{
    for (std::string_view item : list) {
        if (EqualsNoCase(word, item))
            return true;
    }
    return false;
}

// The tag text after the '<' at a: up to the first '>' outside a quoted attribute value, or the end of the text.
std::string_view TagTextAt(std::string_view text, long a)
{
    const std::string_view rest = text.substr(static_cast<std::size_t>(a) + 1);
    char quote = 0;
    char previous = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            return rest.substr(0, i);
        } else if ((c == '"' || c == '\'') && previous == '=') {
            quote = c;
        }
        if (!IsTagSpace(c))
            previous = c;
    }
    return rest;
}

std::string FirstWord(std::string_view tagText)
{
    std::size_t start = 0;
    while (start < tagText.size() && IsTagSpace(tagText[start]))
        ++start;
    std::size_t end = start;
    while (end < tagText.size() && !IsTagSpace(tagText[end]) && tagText[end] != '/')
        ++end;
    return std::string(tagText.substr(start, end - start));
}

[[noreturn]] void ThrowAt(const std::string& what, std::string_view text, long a)
{
    ThrowKSException(what + DescribeTemplatePosition(text, a));
}

// The file at the path, or else the one in its folder whose name differs only in letter case; an operator
// may have saved "Staff.HTM" beside "Staff.qnf".
std::optional<std::filesystem::path> FindTemplateFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty())
        return std::nullopt;
    if (fs::exists(path, error))
        return fs::path(path);
    const fs::path wanted(path);
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    std::optional<fs::path> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (EqualsNoCase(candidate, name) && (!found || candidate < found->filename().string()))
            found = it->path();
    }
    return found;
}

// A tag attribute's value as a template carries it.
struct CTagAttribute
{
    std::string value;
    // Where the value's first character stands in the tag text.
    long position = 0;
    // Whether it stands in quotes; a bare value (value=abc, or the word alone) is rewritten as a quoted one.
    bool quoted = false;
    // For a bare value: the tag text from just after the attribute's name to the end of its value, which a
    // written value replaces.
    long bareStart = 0;
    long bareLength = 0;
};

// The named attribute of a tag (letter case ignored); nothing when the tag has none. The attributes are read
// one after the other as a browser reads them, so that a name inside another attribute's quoted value
// (title="the value you want") is no attribute.
std::optional<CTagAttribute> FindAttribute(std::string_view tagText, std::string_view name)
{
    std::size_t pos = 0;
    while (pos < tagText.size() && IsTagSpace(tagText[pos]))
        ++pos;
    // The element's own name.
    while (pos < tagText.size() && !IsTagSpace(tagText[pos]) && tagText[pos] != '/')
        ++pos;
    while (pos < tagText.size()) {
        if (IsTagSpace(tagText[pos]) || tagText[pos] == '/') {
            ++pos;
            continue;
        }
        const std::size_t nameStart = pos;
        // A name may begin with '=', as in a browser; it ends before a blank, '/' or '='.
        ++pos;
        while (pos < tagText.size() && !IsTagSpace(tagText[pos]) && tagText[pos] != '/' && tagText[pos] != '=')
            ++pos;
        const bool wanted = EqualsNoCase(tagText.substr(nameStart, pos - nameStart), name);
        CTagAttribute attribute;
        attribute.bareStart = static_cast<long>(pos);
        attribute.position = attribute.bareStart;
        std::size_t next = pos;
        while (next < tagText.size() && IsTagSpace(tagText[next]))
            ++next;
        if (next >= tagText.size() || tagText[next] != '=') {
            // The word alone: an empty value.
            if (wanted)
                return attribute;
            continue;
        }
        ++next;
        while (next < tagText.size() && IsTagSpace(tagText[next]))
            ++next;
        if (next < tagText.size() && (tagText[next] == '"' || tagText[next] == '\'')) {
            const std::size_t start = next + 1;
            const std::size_t close = tagText.find(tagText[next], start);
            const std::size_t stop = close == std::string_view::npos ? tagText.size() : close;
            attribute.value = std::string(tagText.substr(start, stop - start));
            attribute.position = static_cast<long>(start);
            attribute.quoted = true;
            pos = close == std::string_view::npos ? tagText.size() : close + 1;
        } else {
            std::size_t stop = next;
            while (stop < tagText.size() && !IsTagSpace(tagText[stop]))
                ++stop;
            attribute.value = std::string(tagText.substr(next, stop - next));
            attribute.position = static_cast<long>(next);
            attribute.bareLength = static_cast<long>(stop) - attribute.bareStart;
            pos = stop;
        }
        if (wanted)
            return attribute;
    }
    return std::nullopt;
}

} // namespace

std::string EscapeHtmlValue(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

std::string DescribeTemplatePosition(std::string_view templateText, long index)
{
    const std::size_t end = std::min(static_cast<std::size_t>(std::max(index, 0L)), templateText.size());
    long line = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = templateText[i];
        if (c != '\r' && c != '\n')
            continue;
        // A pair of different break characters ends one line.
        if (i + 1 < end && (templateText[i + 1] == '\r' || templateText[i + 1] == '\n') && templateText[i + 1] != c)
            ++i;
        ++line;
    }
    return Sprintf(" near line %ld \"%s\" ", line, templateText.substr(end, DESCRIBED_CHARACTERS));
}

void CHtmlTemplateField::Parse(std::string_view text, long a)
{
    const std::string_view tag = TagTextAt(text, a);
    const long tagStart = a + 1;

    if (const std::optional<CTagAttribute> type = FindAttribute(tag, "type"))
        m_type = type->value;
    else
        m_type = FirstWord(tag);
    // A browser shows an input without a type as a text input, and posts its value.
    if (EqualsNoCase(m_type, "input"))
        m_type = "text";
    if (m_type.empty())
        ThrowAt("Can't find field TYPE", text, a);
    if (const std::optional<CTagAttribute> name = FindAttribute(tag, "name"))
        m_name = name->value;
    m_valuePos = 0;
    m_templateValue.clear();
    m_bareValue = false;

    if (!EqualsNoCase(m_type, "textarea")) {
        if (FindAttribute(tag, "checked"))
            ThrowAt("Can't have CHECKED in a field", text, a);
        if (FindAttribute(tag, "selected"))
            ThrowAt("Can't have SELECTED in a field", text, a);
        // A stored answer is never written into a password input.
        if (IsOneOf(m_type, VALUED_TYPES) && !EqualsNoCase(m_type, "password")) {
            const std::optional<CTagAttribute> value = FindAttribute(tag, "value");
            if (!value)
                ThrowAt("Can't find VALUE", text, a);
            m_templateValue = value->value;
            if (value->quoted) {
                m_valuePos = tagStart + value->position;
                m_valueLength = static_cast<long>(m_templateValue.size());
            } else {
                m_bareValue = true;
                m_valuePos = tagStart + value->bareStart;
                m_valueLength = value->bareLength;
            }
        }
    } else {
        const long open = tagStart + static_cast<long>(tag.size());
        const int close = open >= static_cast<long>(text.size())
                              ? -1
                              : FindSubstring(TEXTAREA_END, text, static_cast<int>(open) + 1, false);
        if (close < 0)
            ThrowAt("Can't find end of TEXTAREA", text, a);
        m_valuePos = open + 1;
        m_templateValue = std::string(text.substr(static_cast<std::size_t>(m_valuePos), close - m_valuePos));
        m_valueLength = static_cast<long>(m_templateValue.size());
    }
    if (!m_bareValue)
        m_valueLength = static_cast<long>(m_templateValue.size());
    m_tagEnd = a + static_cast<long>(tag.size()) + 1;
}

bool CHtmlTemplateField::IsChoice() const
{
    return IsOneOf(m_type, CHOICE_TYPES);
}

CHtmlTemplate::CHtmlTemplate() : m_fileTime(CDateTime::FromDays(0))
{
    m_fields.SetMatch(
        [](const std::string& key, const CHtmlTemplateField& field) { return EqualsNoCase(field.m_name, key); });
}

void CHtmlTemplate::Reset()
{
    m_templateText.clear();
    m_fields.SetSize(0);
    m_fileTime = CDateTime::FromDays(0);
    m_stamp = {};
}

void CHtmlTemplate::ClearValues()
{
    for (CHtmlTemplateField* field : m_fields) {
        field->m_writeValue.clear();
        field->m_marked = false;
    }
}

bool CHtmlTemplate::Load(const std::string& path, CQNDoc& document)
{
    namespace fs = std::filesystem;
    const std::optional<fs::path> file = FindTemplateFile(path);
    if (!file)
        return false;
    std::error_code error;
    FileStamp stamp;
    stamp.path = file->string();
    const fs::file_time_type modified = fs::last_write_time(*file, error);
    if (!error) {
        stamp.modified = modified.time_since_epoch().count();
        stamp.size = static_cast<std::int64_t>(fs::file_size(*file, error));
    }
    if (!error && m_stamp.size >= 0 && stamp == m_stamp) {
        ClearValues();
        return true;
    }

    Reset();
    if (!ReadTextFile(stamp.path, m_templateText))
        ThrowKSException("Can't open html template file '" + path + "'");
    ParseFields();

    std::string previous;
    for (CQNResponse* response = nullptr; NextResponse(response, document.m_formInfo.FirstTarget());) {
        const std::string name = response->GetName();
        if (!response->m_question || name == previous)
            continue;
        previous = name;
        if (!m_fields.Find(name))
            ThrowKSException("Can't find field '" + name + "'.");
    }
    for (const char* name : {"QNCMD_REDIRECT", "QNCMD_EMAIL", "QNCMD_FORMNAME", "QNCMD_E_ID"}) {
        if (!m_fields.Find(name))
            ThrowKSException("Can't find field '" + std::string(name) + "'.");
    }

    if (!error) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(modified).time_since_epoch());
        m_fileTime = CDateTime::FromTimeT(static_cast<std::time_t>(seconds.count()));
        m_stamp = stamp;
    }
    return true;
}

void CHtmlTemplate::ParseFields()
{
    const std::string_view text = m_templateText;
    // The next '>' is searched for once per '>', so that a text of many '<' is read in one pass.
    long nextClose = -1;
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        const long a = static_cast<long>(i);
        if (nextClose < a) {
            nextClose = FindSubstring(">", text, a, false);
            if (nextClose < 0)
                break;
        }
        const std::string_view tag = text.substr(i + 1, nextClose - a - 1);
        bool isField = false;
        for (std::string_view start : FIELD_TAGS)
            isField = isField || StartsWithNoCase(tag, start);
        if (!isField)
            continue;

        auto field = std::make_unique<CHtmlTemplateField>();
        field->Parse(text, a);
        if (StartsWithNoCase(tag, "option") && !m_fields.IsEmpty()) {
            const int last = m_fields.GetSize() - 1;
            field->m_name = m_fields.GetAt(last)->m_name;
            // Tag names have no case in HTML, so "<SELECT" is a select too.
            if (EqualsNoCase(m_fields.GetAt(last)->m_type, "select"))
                m_fields.RemoveAt(last);
        }
        // Nothing inside a field's tag, or inside a text area, is another tag.
        i = static_cast<std::size_t>(field->m_tagEnd);
        if (EqualsNoCase(field->m_type, "textarea"))
            i = static_cast<std::size_t>(field->m_valuePos + field->m_valueLength) + TEXTAREA_END.size() - 1;
        m_fields.Add(std::move(field));
    }
}

void CHtmlTemplate::SetFieldValue(const std::string& name, const std::string& value)
{
    const int first = m_fields.IndexOf(name);
    if (first < 0)
        ThrowKSException("Can't find field '" + name + "'.");
    CHtmlTemplateField* field = m_fields.GetAt(first);
    if (!field->IsChoice()) {
        field->m_writeValue = value;
        return;
    }
    // A value that no tag of the name carries (an unanswered choice) marks none of them. An unanswered select
    // marks its option of no value, which a browser would otherwise pass over for its first option.
    for (int i = first; i < m_fields.GetSize(); ++i) {
        CHtmlTemplateField* candidate = m_fields.GetAt(i);
        if (EqualsNoCase(candidate->m_name, name) && EqualsNoCase(candidate->m_templateValue, value)) {
            candidate->m_writeValue = value;
            candidate->m_marked = !value.empty() || EqualsNoCase(candidate->m_type, "option");
            return;
        }
    }
}

std::string CHtmlTemplate::Write() const
{
    const std::string_view text = m_templateText;
    std::string page;
    std::size_t p = 0;
    auto copyTo = [&](long end) {
        const std::size_t stop = std::min(static_cast<std::size_t>(end), text.size());
        page.append(text.substr(p, stop - p));
        p = stop;
    };
    for (const CHtmlTemplateField* field : m_fields) {
        if (field->IsChoice()) {
            if (static_cast<std::size_t>(field->m_tagEnd) < p)
                continue;
            copyTo(field->m_tagEnd);
            if (field->m_marked)
                page += EqualsNoCase(field->m_type, "option") ? " selected" : " checked";
        } else if (field->m_valuePos != 0 && static_cast<std::size_t>(field->m_valuePos) >= p) {
            copyTo(field->m_valuePos);
            const std::string value = EscapeHtmlValue(field->m_writeValue);
            page += field->m_bareValue ? "=\"" + value + "\"" : value;
            p = std::min(text.size(), static_cast<std::size_t>(field->m_valuePos + field->m_valueLength));
        }
    }
    page.append(text.substr(p));
    return page;
}
