#include "engine/processing/parsed_value.h"

#include "engine/processing/typed_number.h"
#include "platform/core/variant.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

CParsedValue Write(CVariant value)
{
    CParsedValue result;
    result.outcome = CParsedValue::WRITE;
    result.value = std::move(value);
    return result;
}

CParsedValue Fail(std::string warning)
{
    CParsedValue result;
    result.outcome = CParsedValue::FAILED;
    result.warning = std::move(warning);
    return result;
}

bool EqualsNoCase(std::string_view word, std::string_view lower)
{
    if (word.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != lower[i])
            return false;
    }
    return true;
}

// Yes when the answer's first word is yes or y, no when it is no or n, in any case. Any other answer is no when
// it holds an n, otherwise yes when it holds a y, and says neither without either letter.
CParsedValue YesNo(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && !IsLetter(text[begin]) && !IsDigit(text[begin]) &&
           static_cast<unsigned char>(text[begin]) < 0x80)
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && IsLetter(text[end]))
        ++end;
    const bool wordEnds = end == text.size() || !IsDigit(text[end]);
    const std::string_view word = text.substr(begin, end - begin);
    if (wordEnds && (EqualsNoCase(word, "yes") || EqualsNoCase(word, "y")))
        return Write(true);
    if (wordEnds && (EqualsNoCase(word, "no") || EqualsNoCase(word, "n")))
        return Write(false);

    if (text.find_first_of("nN") != std::string_view::npos)
        return Write(false);
    if (text.find_first_of("yY") != std::string_view::npos)
        return Write(true);
    return {};
}

// The digits and marks of the answer joined in their order, read as far as they make a number, with the marks
// told apart as people type them. A minus sign right before the number (a dollar sign may stand between) makes
// it negative. Nothing when the number is beyond the limit: no column could store what was meant.
std::optional<double> Amount(std::string_view text, double limit)
{
    std::size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    std::string_view rest = text.substr(first);
    bool negative = false;
    if (rest.starts_with('-')) {
        std::string_view number = rest.substr(1);
        if (number.starts_with('$'))
            number.remove_prefix(1);
        negative = !number.empty() && (IsDigit(number.front()) || IsNumberMark(number.front()));
    }

    std::string joined;
    for (const char c : text) {
        if (IsDigit(c) || IsNumberMark(c))
            joined += c;
    }
    const std::string pointed = PointedNumber(joined, UserDecimalSeparator());
    double value = 0.0;
    const auto [end, error] = std::from_chars(pointed.data(), pointed.data() + pointed.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small for a double is as good as 0; too large is no number that a column holds.
        bool significant = false;
        for (const char c : pointed) {
            if (c == '.')
                break;
            significant = significant || (c != '0');
        }
        if (significant)
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    if (value > limit)
        return std::nullopt;
    return negative ? -value : value;
}

CParsedValue WriteAmount(std::optional<double> amount)
{
    return amount ? Write(*amount) : CParsedValue{};
}

} // namespace

CParsedValue ConvertParsedAnswer(CQNParsedFieldInfo& field, std::int32_t columnSize)
{
    const bool answered = field.m_length != 0;
    switch (field.m_questionType) {
    case QTYPE_MULTIPLE_CHOICE:
        return Write(answered);
    case QTYPE_SINGLE_CHOICE:
        return Write(answered ? field.m_responseNumber : std::int32_t{0});
    case QTYPE_TEXT:
    case QTYPE_MEMO:
        if (columnSize > 0 && field.m_text.size() > static_cast<std::size_t>(columnSize)) {
            field.m_text.resize(static_cast<std::size_t>(columnSize - 1));
            field.m_text += ']';
        }
        return Write(field.m_text);
    case QTYPE_YESNO:
        return YesNo(field.m_text);
    case QTYPE_FLOAT:
        return WriteAmount(Amount(field.m_text, std::numeric_limits<double>::max()));
    case QTYPE_CURRENCY:
        return WriteAmount(Amount(field.m_text, CCurrency::MAX_UNITS));
    default:
        return Fail("Invalid field type while parsing.");
    }
}

CParsedValue GetParsedValue(const CFormInfo& form, CQNParsedFieldInfo& field, std::int32_t columnSize)
{
    const CQNResponse* response = form.FindResponse(field.m_name);
    if (!response)
        return Fail("Can't find response '" + field.m_name + "' while parsing");
    const CQNQuestion* question = response->m_question;
    if (!question)
        return Fail("Can't find question for response '" + field.m_name + "' while parsing");
    if (question->m_bKeep)
        return {};
    return ConvertParsedAnswer(field, columnSize);
}
