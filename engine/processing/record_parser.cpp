// A stored reply into its Data row: CQNDoc::ParseRecord and CQNDoc::ClearDataFields. An e-mail reply is
// compared with the form and its answers converted by their questions' types; a web answer carries its values
// by column name and is converted by the columns' types. Whatever a reply holds, every value written fits its
// column, so that the row can always be stored.

#include "engine/database/data_schema.h"
#include "engine/document/qn_doc.h"
#include "engine/processing/parse_info.h"
#include "engine/processing/parsed_value.h"
#include "engine/processing/reply_key.h"
#include "engine/processing/typed_number.h"
#include "engine/web/web_answer.h"
#include "foundation/dao_records.h"
#include "platform/core/format.h"
#include "platform/core/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Full confidence for a web answer: its values come by name.
constexpr double WEB_CONFIDENCE = 100.0;
// The type code of single-precision columns made by other programs.
constexpr std::int16_t DAO_FLOAT_COLUMN = 21;

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t CountDigits(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return end - from;
}

// Roughly the power of ten of an unsigned decimal number (digits, point, digits, exponent): above 0 for a number
// of 1 or more, far from 0 for one that no double holds.
long DecimalPower(std::string_view number)
{
    constexpr long EXPONENT_LIMIT = 100000;
    std::size_t at = 0;
    while (at < number.size() && number[at] == '0')
        ++at;
    const std::size_t whole = CountDigits(number, at);
    long power = static_cast<long>(whole);
    at += whole;
    if (at < number.size() && number[at] == '.') {
        ++at;
        for (; whole == 0 && at < number.size() && number[at] == '0'; ++at)
            --power;
        at += CountDigits(number, at);
    }
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
        ++at;
        const bool negative = at < number.size() && number[at] == '-';
        if (at < number.size() && (number[at] == '+' || number[at] == '-'))
            ++at;
        long exponent = 0;
        for (; at < number.size() && IsDigit(number[at]); ++at)
            exponent = std::min(EXPONENT_LIMIT, exponent * 10 + (number[at] - '0'));
        power += negative ? -exponent : exponent;
    }
    return power;
}

// '$', and the euro, pound and yen signs of the code page, which a respondent may type before an amount.
bool IsCurrencySign(char c)
{
    return c == '$' || c == '\x80' || c == '\xA3' || c == '\xA5';
}

// The number at the start of the text, after blanks, a sign and a currency sign: digits with marks read as
// people type them (typed_number.h), then an exponent when one is taken; 0 without digits. Nothing for a number
// that no double holds.
std::optional<double> LeadingNumber(std::string_view text, bool withExponent)
{
    text = SkipBlanks(text);
    if (!text.empty() && IsCurrencySign(text.front()))
        text = SkipBlanks(text.substr(1));
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (!text.empty() && IsCurrencySign(text.front()))
            text.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < text.size() && (IsDigit(text[end]) || IsNumberMark(text[end])))
        ++end;
    std::string number = PointedNumber(text.substr(0, end), UserDecimalSeparator());
    if (number.find_first_of("0123456789") == std::string::npos)
        return 0.0;
    if (withExponent && end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const std::size_t exponentDigits = CountDigits(text, exponent);
        if (exponentDigits > 0)
            number += text.substr(end, exponent + exponentDigits - end);
    }
    double value = 0.0;
    const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The conversion leaves the value alone when it is out of range, so its power of ten tells the two ends apart.
    if (error == std::errc::result_out_of_range) {
        if (DecimalPower(number) > 0)
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// The value as a column of the type stores it; nothing for a value that the column cannot take, a number beyond
// its range among them.
std::optional<CVariant> FitToColumn(const CVariant& value, const CDaoFieldInfo& column)
{
    const auto number = [&value]() -> std::optional<double> {
        if (value.Holds<bool>())
            return value.Get<bool>() ? -1.0 : 0.0;
        if (value.Holds<std::int32_t>())
            return value.Get<std::int32_t>();
        if (value.Holds<double>() && !std::isnan(value.Get<double>()))
            return value.Get<double>();
        return std::nullopt;
    }();
    const auto within = [&](double low, double high) { return number && *number >= low && *number <= high; };
    const auto whole = [&](double low, double high) -> std::optional<CVariant> {
        if (!within(low, high))
            return std::nullopt;
        return CVariant(static_cast<std::int32_t>(std::nearbyint(*number)));
    };
    const auto real = [&](double limit) -> std::optional<CVariant> {
        if (!within(-limit, limit))
            return std::nullopt;
        return CVariant(*number);
    };
    switch (column.m_nType) {
    case DAO_BOOLEAN:
        if (!number)
            return std::nullopt;
        return CVariant(*number != 0.0);
    case DAO_BYTE:
        return whole(0, std::numeric_limits<std::uint8_t>::max());
    case DAO_INTEGER:
        return whole(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    case DAO_LONG:
        return whole(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case DAO_CURRENCY:
        return real(CCurrency::MAX_UNITS);
    case DAO_SINGLE:
    case DAO_FLOAT_COLUMN:
        return real(std::numeric_limits<float>::max());
    case DAO_DOUBLE:
        return real(std::numeric_limits<double>::max());
    case DAO_TEXT:
        if (!value.Holds<std::string>())
            return std::nullopt;
        if (column.m_lSize > 0 && value.Get<std::string>().size() > static_cast<std::size_t>(column.m_lSize))
            return CVariant(value.Get<std::string>().substr(0, static_cast<std::size_t>(column.m_lSize)));
        return value;
    case DAO_MEMO:
        if (!value.Holds<std::string>())
            return std::nullopt;
        return value;
    default:
        return std::nullopt;
    }
}

// A web answer's value by the type of its column; nothing for a type that takes no value, or for a number that
// the column cannot hold. A blank field is no answer, whatever the column's type.
std::optional<CVariant> ConvertWebValue(const std::string& text, const CDaoFieldInfo& column)
{
    if (SkipBlanks(text).empty())
        return CVariant::MakeNull();
    switch (column.m_nType) {
    case DAO_BOOLEAN:
    case DAO_BYTE:
    case DAO_INTEGER:
    case DAO_LONG:
    case DAO_SINGLE: {
        // A whole-number column takes the whole part of the number typed.
        const std::optional<double> number = LeadingNumber(text, false);
        if (!number)
            return std::nullopt;
        return FitToColumn(CVariant(std::trunc(*number)), column);
    }
    case DAO_CURRENCY:
    case DAO_DOUBLE:
    case DAO_FLOAT_COLUMN: {
        const std::optional<double> number = LeadingNumber(text, true);
        if (!number)
            return std::nullopt;
        return FitToColumn(CVariant(*number), column);
    }
    case DAO_TEXT:
    case DAO_MEMO:
        return FitToColumn(CVariant(text), column);
    default:
        return std::nullopt;
    }
}

// Writes the web answer's values into their columns; false when its data cannot be decoded.
bool StoreWebAnswer(CQNDataSet& record, const CQNFormKey& key)
{
    const std::string& message = record.m_e_Message;
    const auto start = static_cast<std::size_t>(key.m_bodyStart);
    const std::string_view data =
        key.m_bodyLength > 0 && start <= message.size()
            ? std::string_view(message).substr(start, static_cast<std::size_t>(key.m_bodyLength))
            : std::string_view();
    CWWWForm form;
    if (!DecodeWebAnswer(data, key.m_version, form))
        return false;
    // Anyone can post to the relay: a row that has its recipient keeps it, so no answer redirects its mail.
    const bool hasRecipient = !record.m_e_Addr.empty();
    for (int i = 0; const CWWWResponse* response = form.GetResponse(i); ++i) {
        CDaoFieldInfo column;
        if (!DaoGetFieldInfoByName(record, response->m_name, column))
            continue;
        // Judged by the column that the name reaches, whatever blanks, brackets or letter case it was posted in.
        if (IsBookkeepingColumn(column.m_strName) || (hasRecipient && IsRecipientColumn(column.m_strName)))
            continue;
        if (const std::optional<CVariant> value = ConvertWebValue(response->m_value, column))
            DaoSetFieldValue(record, column.m_strName, *value);
    }
    return true;
}

} // namespace

bool CQNDoc::ParseRecord(CQNDataSet& record, bool mayVerify)
{
    CQNFormKey key;
    key.Locate(record.m_e_Message);
    SetStatusText(Sprintf("Parsing %ld-%s", record.m_e_Id, record.m_e_Addr));

    record.ClearError();
    ClearDataFields(true, record);
    record.m_e_DataGood = false;
    record.SetFieldNull(&record.m_e_DataGood, false);

    if (record.m_e_WWW) {
        // An answer that cannot be read may be a stranger's mail: it is booked as an error, and no box waits
        // for the operator.
        if (key.m_status == KEYS_GOOD && StoreWebAnswer(record, key)) {
            record.m_e_RspWdMatch = WEB_CONFIDENCE;
            record.m_e_DataGood = true;
        }
    } else {
        CQNParseInfo result;
        const bool compared = ParseReply(record.m_e_Message, result);
        if (compared)
            result.SetLoaded(true);
        else
            result.Reset();
        if (record.StoreParseInfo(result) && result.IsLoaded()) {
            for (int i = 0; i < result.m_fields.GetSize(); ++i) {
                CQNParsedFieldInfo& field = *result.m_fields.GetAt(i);
                CDaoFieldInfo column;
                if (!DaoGetFieldInfoByName(record, field.m_name, column)) {
                    ReportError("Problems parsing " + field.m_name, &record);
                    break;
                }
                const std::int32_t size = column.m_nType == DAO_TEXT ? column.m_lSize : 0;
                const CParsedValue parsed = GetParsedValue(m_formInfo, field, size);
                if (parsed.outcome == CParsedValue::FAILED) {
                    ReportError(parsed.warning, &record);
                    break;
                }
                if (parsed.outcome == CParsedValue::SKIP)
                    continue;
                if (const std::optional<CVariant> value = FitToColumn(parsed.value, column))
                    DaoSetFieldValue(record, column.m_strName, *value);
            }
            record.m_e_RspWdMatch = result.m_confidence;
            record.m_e_DataGood = true;
        }
    }
    record.SetFieldNull(&record.m_e_RspWdMatch, false);

    if (!record.m_e_DataGood) {
        record.SetError(ERRNO_PARSING, "Parsing Error");
        record.m_e_RspWdMatch = 0.0;
    } else {
        const auto& verification = Settings<CPrefsVerification>(PREFS_VERIFICATION);
        const bool webAnswerUnverified = record.m_e_WWW && verification.m_bNoWebVerification;
        if (mayVerify && verification.m_bActive && record.m_e_Action != ACTION_PARSE && !webAnswerUnverified) {
            record.SetAction(ACTION_VERIFICATION);
        } else {
            record.m_e_ActionDone = true;
            record.SetFieldNull(&record.m_e_ActionDone, false);
        }
    }
    SetStatusText(std::string());
    return record.m_e_DataGood;
}

bool CQNDoc::ClearDataFields(bool clearParseInfo, CQNDataSet& record)
{
    if (clearParseInfo)
        record.ClearParseInfo();
    std::string lastCleared;
    CQNResponse* cursor = nullptr;
    CFieldDesc desc;
    while (m_formInfo.GetNextField(cursor, &desc, nullptr)) {
        if (cursor->m_question->m_bKeep || EqualNoCase(desc.name, lastCleared))
            continue;
        DaoSetFieldValue(record, desc.name, CVariant());
        lastCleared = desc.name;
    }
    return true;
}
