/*
 * Turns what a response's column holds into the text shown for it, or into an error mark.
 * CQNResponse::FormatFieldValue names the column, reads it from the record and hands the value to
 * ShowValue, which picks a conversion by question type and returns either text or a reason. The
 * small As... helpers give nothing for a variant type they do not list, so an unexpected column
 * type becomes an error and not a wrong answer. FormatFloat and FormatCurrency write finite
 * amounts without rounding them.
 */
#include "engine/model/target.h"

#include "foundation/errors.h"
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <optional>

namespace {

constexpr unsigned HELP_FIELD_VALUE = 10000;

// A Boolean column may arrive as a flag or as a number (true is -1).
std::optional<bool> AsFlag(const CVariant& value)
{
    // A number counts as true when it is not zero, so -1 and 1 both pass. Text and floating-point
    // values are refused.
    if (value.Holds<bool>())
        return value.Get<bool>();
    if (value.Holds<std::int16_t>())
        return value.Get<std::int16_t>() != 0;
    if (value.Holds<std::int32_t>())
        return value.Get<std::int32_t>() != 0;
    return std::nullopt;
}

std::optional<long> AsWhole(const CVariant& value)
{
    if (value.Holds<std::int16_t>())
        return value.Get<std::int16_t>();
    if (value.Holds<std::int32_t>())
        return value.Get<std::int32_t>();
    return std::nullopt;
}

std::optional<CCurrency> AsCurrency(const CVariant& value)
{
    if (value.Holds<CCurrency>())
        return value.Get<CCurrency>();
    // A column of whole numbers is accepted too; the whole units are scaled up to ticks.
    if (const std::optional<long> whole = AsWhole(value))
        return CCurrency{*whole * CCurrency::SCALE};
    return std::nullopt;
}

std::optional<std::string> AsText(const CVariant& value)
{
    if (value.Holds<std::string>())
        return value.Get<std::string>();
    // A text question can still show its answer when the column holds whole numbers.
    if (const std::optional<long> whole = AsWhole(value))
        return Sprintf("%ld", *whole);
    return std::nullopt;
}

// The answer as text, or the reason why it cannot be shown.
struct Shown
{
    std::string text;
    // Empty means success, even when the text is empty as well: an unanswered question shows
    // nothing and is no error.
    std::string error;
};

Shown ShowValue(const CQNQuestion& question, std::int32_t responseNumber, const std::string& column,
                const CVariant& value)
{
    // This test comes before the types are checked, because an unanswered column has no value type
    // that the helpers would accept.
    if (value.IsEmpty() || value.IsNull())
        return {};
    const Shown badType{{}, Sprintf("Bad database field type for column '%s'.", column)};
    switch (question.m_type) {
    case QTYPE_MULTIPLE_CHOICE:
    case QTYPE_YESNO: {
        const std::optional<bool> flag = AsFlag(value);
        if (!flag)
            return badType;
        if (question.m_type == QTYPE_YESNO)
            return {*flag ? "Y" : "N", {}};
        return {*flag ? "X" : " ", {}};
    }
    case QTYPE_SINGLE_CHOICE: {
        const std::optional<long> chosen = AsWhole(value);
        if (!chosen)
            return badType;
        // The responses of a single choice read the same column and compare it with their own
        // number: a stored 2 shows " ", "X" and " " for responses 1, 2 and 3.
        return {*chosen == responseNumber ? "X" : " ", {}};
    }
    case QTYPE_FLOAT: {
        const std::optional<double> number = value.Number();
        if (!number)
            return badType;
        std::string text = FormatFloat(*number, question.GetDecimals());
        // Under a decimal comma a '.' before exactly three digits reads as grouping thousands; a fourth digit
        // keeps what is shown a decimal fraction, so that a confirmed number reads back as it was.
        const std::size_t point = text.find('.');
        if (UserDecimalSeparator() != '.' && point != std::string::npos && text.size() - point - 1 == 3)
            text += '0';
        return {std::move(text), {}};
    }
    case QTYPE_CURRENCY: {
        const std::optional<CCurrency> amount = AsCurrency(value);
        if (!amount)
            return badType;
        return {FormatCurrency(*amount, UserDecimalSeparator()), {}};
    }
    case QTYPE_TEXT:
    case QTYPE_MEMO: {
        std::optional<std::string> text = AsText(value);
        if (!text)
            return badType;
        return {std::move(*text), {}};
    }
    default:
        return {{}, Sprintf("Bad question type %ld", question.m_type)};
    }
}

} // namespace

// Gives the shortest digits that read back as the same number, then pads with zeros up to the
// decimals asked for. The decimals are a minimum and cut nothing off: with 2 decimals, 2.5 becomes
// "2.50" and 2.125 stays "2.125". They must not be negative, as they are cast to an unsigned
// count; GetDecimals gives 0 to 4 for a float question.
std::string FormatFloat(double number, std::int32_t decimals)
{
    // Infinity and NaN have no digits to pad. The format is built in two steps, the inner call
    // making for example "%1.2f".
    if (!std::isfinite(number))
        return Sprintf(Sprintf("%c1.%ldf", '%', decimals), number);
    // Room for any finite double in fixed notation: the largest has 309 digits, and the smallest
    // need a little over 320 characters.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (error != std::errc())
        return Sprintf(Sprintf("%c1.%ldf", '%', decimals), number);
    std::string text(buffer, end);
    const std::size_t point = text.find('.');
    const std::size_t shown = point == std::string::npos ? 0 : text.size() - point - 1;
    if (shown < static_cast<std::size_t>(decimals))
        text += (point == std::string::npos ? "." : "") + std::string(static_cast<std::size_t>(decimals) - shown, '0');
    return text;
}

std::string FormatCurrency(CCurrency amount, char separator)
{
    const bool negative = amount.ticks < 0;
    // Whole units and fraction separately, so that the most negative amount does not overflow.
    const std::int64_t units = amount.ticks / CCurrency::SCALE;
    // The remainder of a negative amount is negative, and the sign is already written with the
    // units.
    std::int64_t fraction = std::llabs(amount.ticks % CCurrency::SCALE);
    // A zero prints without a sign, so an amount between -1 and 0 needs its minus added here.
    std::string text = Sprintf("%s%lld", negative && units == 0 ? "-" : "", static_cast<long long>(units));
    if (fraction != 0) {
        // Padding to four digits keeps the leading zeros of the fraction: a remainder of 500
        // becomes "0500" and, after the trailing zeros go, "05".
        std::string digits = Sprintf("%04lld", static_cast<long long>(fraction));
        digits.erase(digits.find_last_not_of('0') + 1);
        text += separator + digits;
    }
    return text;
}

char UserDecimalSeparator()
{
    // Constructing the user's locale throws when the environment names one that is not installed;
    // the point is used then. A separator other than a comma also counts as a point.
    try {
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point() == ',' ? ',' : '.';
    } catch (const std::exception&) {
        return '.';
    }
}

// False means that the result holds the error mark instead of an answer; the reason itself goes to
// the user and not into the result, and only when warn is set.
bool CQNResponse::FormatFieldValue(FieldValueSource* record, std::string& result, bool warn) const
{
    result.clear();
    CFieldDesc desc;
    GetFieldInfo(&desc, nullptr);
    if (!record) {
        // Where no record is given (a preview, the web form) the field stands as a placeholder.
        result =
            Sprintf("<FIELD:%s:%s:%ld>", desc.name, m_question ? m_question->GetTypeName() : std::string(), m_number);
        return true;
    }

    CVariant value;
    std::string error;
    // The question is tested first: without one, GetFieldInfo has left the description unfilled
    // and there is no column name to read.
    if (!m_question) {
        error = "No Question";
    } else if (!record->IsOpen()) {
        error = "Database not open";
    } else {
        try {
            value = record->GetFieldValue(desc.name);
        } catch (const CDaoException& e) {
            error = e.m_description.empty() ? ReportException(e, false) : e.m_description;
        }
    }
    if (error.empty()) {
        Shown shown = ShowValue(*m_question, m_number, desc.name, value);
        result = std::move(shown.text);
        error = std::move(shown.error);
    }
    if (error.empty())
        return true;

    // The mark carries the variant's type code; when the read was not reached or failed, that is
    // the code of an empty variant.
    result = Sprintf("<<<ERROR: Field Value =%ld>>>", value.Type());
    if (warn)
        NotifyUser(error, MB_OK | MB_ICONEXCLAMATION | MB_HELP, HELP_FIELD_VALUE);
    return false;
}
