/*
 * Writes reply keys as dot-separated text and reads them back out of messages. FormatReplyKey and
 * CQNFormKey::Parse must agree on field order and on which bytes the check sum covers. Locate
 * resets the object, hands the text between the first pair of markers to Parse, then looks for a
 * second identical copy and takes the text between the two as the body. The reach limit used there
 * also decides, in LongestKeyFormName, how long a form name may be.
 */
#include "engine/processing/reply_key.h"

#include "platform/core/format.h"

#include <cctype>
#include <limits>

namespace {

constexpr std::string_view OPEN_MARKER = "{####";
constexpr std::string_view CLOSE_MARKER = "####}";
// How far the closing marker may stand from the opening one: a key is short.
constexpr std::size_t MAX_KEY_REACH = 80;

bool IsBlank(char c)
{
    // The cast matters because isspace is undefined for negative char values, which accented bytes
    // can be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads a signed decimal as scanf's %d does: leading blanks, a sign, at least one digit. Values beyond the
// type's range are held at its limit.
template <class T>
bool ReadNumber(std::string_view text, std::size_t& pos, T& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::size_t digits = pos;
    long long magnitude = 0;
    constexpr long long limit = static_cast<long long>(std::numeric_limits<T>::max()) + 1;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Growth stops at the limit, so the magnitude cannot overflow, but the remaining digits
        // are still consumed and pos ends up behind the number.
        if (magnitude < limit)
            magnitude = magnitude * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == digits)
        return false;
    // The limit is one above the type's maximum, so for 32 bits "9999999999" becomes 2147483647
    // and "-9999999999" becomes -2147483648.
    if (magnitude >= limit)
        magnitude = negative ? limit : limit - 1;
    value = static_cast<T>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadDot(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size() || text[pos] != '.')
        return false;
    ++pos;
    return true;
}

} // namespace

std::string GetReplyKeyMarker(bool closing)
{
    return std::string(closing ? CLOSE_MARKER : OPEN_MARKER);
}

std::uint16_t ReplyKeyCheckSum(std::string_view text)
{
    unsigned sum = 0;
    for (const char c : text)
        sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::string FormatReplyKey(bool noWrap, std::string_view formName, std::int32_t recordId, std::int32_t action,
                           std::int32_t formIncluded, std::int32_t receiveCount, std::int32_t webFlag)
{
    std::string key = Sprintf("1.%s.%d.%d.%d.%d.%d", formName, recordId, action, formIncluded, receiveCount, webFlag);
    // The sum covers everything before its own dot. Name "A", record 5, action 1, form included 1
    // and zeros give "1.A.5.1.1.0.0", whose bytes add up to 637, so ".637" is appended.
    key += Sprintf(".%u", static_cast<unsigned>(ReplyKeyCheckSum(key)));
    if (!noWrap)
        key = std::string(OPEN_MARKER) + key + std::string(CLOSE_MARKER);
    return key;
}

std::size_t LongestKeyFormName()
{
    // The widest key of any row: the largest record id and receive count, a four-digit action and a five-digit
    // sum. Its closing marker must begin within reach of the opening one.
    constexpr std::int32_t WIDEST_ACTION = 9999;
    constexpr std::size_t WIDEST_SUM = 5;
    const std::string widest = FormatReplyKey(true, "", std::numeric_limits<std::int32_t>::max(), WIDEST_ACTION, 1,
                                              std::numeric_limits<std::int32_t>::max(), 0);
    // The actual sum is cut off and five digits are counted instead: 5 for the marker, 34 up to
    // the last dot and 5 make 44, which leaves 36 bytes for the name.
    const std::size_t reach = OPEN_MARKER.size() + widest.rfind('.') + 1 + WIDEST_SUM;
    return reach >= MAX_KEY_REACH ? 0 : MAX_KEY_REACH - reach;
}

void CQNFormKey::Reset()
{
    m_version = 0;
    m_formIncluded = 0;
    m_webFlag = 0;
    m_action = 0;
    m_status = KEYS_INVALID;
    m_bodyStart = 0;
    m_bodyLength = 0;
    m_recordId = 0;
    m_receiveCount = 0;
    m_formName.clear();
}

// Fields are stored as they are read and nothing is reset here, so after a false return some may
// already hold values from the body.
bool CQNFormKey::Parse(std::string_view body)
{
    if (body.empty())
        return false;
    std::size_t pos = 0;
    if (!ReadNumber(body, pos, m_version) || !ReadDot(body, pos))
        return false;
    const std::size_t nameEnd = body.find('.', pos);
    // An empty name is refused, which is why a nameless form is written with a blank. Without a
    // further dot the rest is still kept as the name, though the parse fails.
    if (nameEnd == pos || nameEnd == std::string_view::npos) {
        if (nameEnd == std::string_view::npos && pos < body.size())
            m_formName = std::string(body.substr(pos));
        return false;
    }
    m_formName = std::string(body.substr(pos, nameEnd - pos));
    // Turns the single blank of a nameless form back into an empty name.
    while (!m_formName.empty() && IsBlank(m_formName.back()))
        m_formName.pop_back();
    pos = nameEnd + 1;
    // Same order as FormatReplyKey writes them.
    std::int32_t* const fields[] = {&m_recordId, &m_action, &m_formIncluded, &m_receiveCount, &m_webFlag};
    for (std::int32_t* field : fields)
        if (!ReadNumber(body, pos, *field) || !ReadDot(body, pos))
            return false;
    // A body that ends before its eighth field has no sum to trust, so it does not parse.
    std::int32_t sum = 0;
    if (!ReadNumber(body, pos, sum))
        return false;
    // Cuts at the dot before the sum, leaving the text that FormatReplyKey summed.
    const std::size_t lastDot = body.rfind('.');
    return sum == 0 || sum == ReplyKeyCheckSum(body.substr(0, lastDot));
}

bool CQNFormKey::Locate(std::string_view text)
{
    Reset();
    // Unless both copies are found and the first parses, the span stays the whole text.
    m_bodyStart = 0;
    m_bodyLength = static_cast<long>(text.size());
    m_status = KEYS_GOOD;

    const std::size_t open = text.find(OPEN_MARKER);
    const std::size_t close = open == std::string_view::npos ? open : text.find(CLOSE_MARKER, open);
    if (close == std::string_view::npos || close - open > MAX_KEY_REACH) {
        m_status = KEYS_NONE;
        return false;
    }
    const bool parsed = Parse(text.substr(open + OPEN_MARKER.size(), close - open - OPEN_MARKER.size()));
    // The copy is compared without its closing marker but otherwise byte for byte, so a second
    // copy that was altered or wrapped does not count. Searching from close keeps the first copy
    // from matching itself.
    const std::string_view firstCopy = text.substr(open, close - open);
    const std::size_t closing = text.find(firstCopy, close);
    const bool closed = closing != std::string_view::npos;

    if (parsed && closed) {
        // Skips the marker and the printable ASCII after it, then control and high bytes, so the
        // body starts at the next printable ASCII character. In "{####K####}", CR LF, "Hi
        // {####K####}" the start is 13, the closing copy 16 and the length 3. With both copies on
        // one line, start runs past the second and the length turns negative.
        std::size_t start = close;
        while (start < text.size() && static_cast<unsigned char>(text[start]) >= 0x20 &&
               static_cast<unsigned char>(text[start]) < 0x80)
            ++start;
        while (start < text.size() &&
               (static_cast<unsigned char>(text[start]) < 0x20 || static_cast<unsigned char>(text[start]) >= 0x80))
            ++start;
        m_bodyStart = static_cast<long>(start);
        m_bodyLength = static_cast<long>(closing) - static_cast<long>(start);
        m_status = KEYS_GOOD;
    } else {
        // One of the two conditions alone still makes the function return true, so a caller that
        // needs the body must check for KEYS_GOOD.
        m_status = parsed != closed ? KEYS_ONE_GOOD : KEYS_NONE;
    }
    return parsed || closed;
}

std::string CQNFormKey::GetStatusText() const
{
    switch (m_status) {
    case KEYS_GOOD:
        return "Good Keys";
    case KEYS_ONE_GOOD:
        return "One Good Key";
    case KEYS_BAD:
        return "Bad Key(s)";
    case KEYS_NONE:
        return "No Keys";
    case KEYS_INVALID:
        return "Invalid Keys";
    }
    // Reached only when the status holds a value outside the enumeration.
    return "CQNFormKey::GetStatusText Invalid";
}
