/*
 * Translates query text from a dialect with bracketed names, #dates#, * and ? wildcards and a True
 * of -1 into SQLite's SQL. The constructor cuts the text into tokens, each with the white space
 * before it, and the other methods only read that list. Translate walks over it and rewrites what
 * SQLite would read differently, with helpers that look around a token to see whether it compares
 * a test with True. SimpleSelect and SelectItems take a SELECT apart by searching for keywords and
 * commas outside parentheses. Malformed text that is noticed on the way ends in a CDaoException
 * with DAO_ERROR_SYNTAX.
 */
#include "platform/database/jet_dialect.h"

#include "platform/core/ascii_case.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/database/dao_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

// Bytes from 0x80 up count as letters, so a name with accented letters needs no brackets. The
// parameter is unsigned because isalpha is not defined for negative values.
bool IsNameStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool IsNamePart(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

[[noreturn]] void SyntaxError(std::string_view text, std::string_view why)
{
    throw CDaoException(DAO_ERROR_SYNTAX, Sprintf("Syntax error (%s) in the query text '%s'.", why, text));
}

// The text between two quotes, with each quote inside it doubled: SQL's way with both names and strings.
std::string Enclosed(std::string_view text, char quote)
{
    // O'Brien between single quotes gives 'O''Brien'; an empty text gives the two quotes alone.
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    return out + quote;
}

std::string StringLiteral(std::string_view text)
{
    return Enclosed(text, '\'');
}

// A LIKE pattern: * and ? become % and _; the characters that are special to SQLite only are escaped, and a
// one-character class such as [*] stands for that character.
std::string LikePattern(std::string_view pattern)
{
    std::string out;
    bool escaped = false;
    // The pattern 50%* comes out as '50\%%' ESCAPE '\': the percent sign of the text is escaped,
    // the star becomes a wildcard.
    auto literal = [&](char c) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            escaped = true;
        }
        out += c;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*')
            out += '%';
        else if (c == '?')
            out += '_';
        else if (c == '[' && i + 2 < pattern.size() && pattern[i + 2] == ']') {
            // The character of the class takes the same way as any other, so [%] becomes \% and
            // [*] a plain star.
            literal(pattern[i + 1]);
            i += 2;
        } else
            literal(c);
    }
    std::string result = StringLiteral(out);
    // SQLite's LIKE has no escape character unless one is named, so without this clause the
    // backslashes would be matched as text.
    if (escaped)
        result += " ESCAPE '\\'";
    return result;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A pattern that LIKE cannot say: a character class, a negated one or # for a digit.
bool NeedsGlob(std::string_view pattern)
{
    // [#]1 stays with LIKE, because the class is stepped over before its # is looked at, while A#
    // and [a-c]* need GLOB. A [ that is never closed gives true as well, which leads to the syntax
    // error in GlobPattern.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '#')
            return true;
        if (pattern[i] != '[')
            continue;
        if (i + 2 < pattern.size() && pattern[i + 2] == ']')
            i += 2; // a one-character class, which LIKE writes as that character
        else
            return true;
    }
    return false;
}

// The other letter case of the part of [low, high] that is ASCII letters of one case, as a range.
void AppendOtherCase(std::string& out, unsigned char low, unsigned char high)
{
    // For the range X to c, the overlap with a to z is a to c and adds A-C, and the overlap with A
    // to Z is X to Z and adds x-z. A single k adds K without a dash; digits add nothing.
    const auto overlap = [&](unsigned char first, unsigned char last, int shift) {
        const unsigned char from = std::max(low, first);
        const unsigned char to = std::min(high, last);
        if (from > to)
            return;
        out += static_cast<char>(from + shift);
        if (to > from) {
            out += '-';
            out += static_cast<char>(to + shift);
        }
    };
    overlap('a', 'z', 'A' - 'a');
    overlap('A', 'Z', 'a' - 'A');
}

// A LIKE pattern as a GLOB, which knows classes but no case: letters match both cases, as LIKE's do.
std::string GlobPattern(std::string_view text, std::string_view pattern)
{
    // The pattern A[!b-d]# becomes '[Aa][^b-dB-D][0-9]'. The query text is passed along for the
    // error messages alone.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c == '*' || c == '?') {
            out += static_cast<char>(c);
        } else if (c == '#') {
            out += "[0-9]";
        } else if (c == '[') {
            const std::size_t close = pattern.find(']', i + 1);
            if (close == std::string_view::npos)
                SyntaxError(text, "a character class in a pattern is not closed");
            std::string_view items = pattern.substr(i + 1, close - i - 1);
            i = close;
            // A lone ! is the character itself, so [!] is no negated class without members.
            const bool negated = items.size() > 1 && items.front() == '!';
            if (negated)
                items.remove_prefix(1);
            if (items.empty())
                SyntaxError(text, "a character class in a pattern is empty");
            // GLOB reads '-' first as itself and '^' as itself anywhere but first.
            std::string members;
            bool dash = false, caret = false;
            for (std::size_t k = 0; k < items.size(); ++k) {
                const unsigned char low = static_cast<unsigned char>(items[k]);
                // Low, dash and high are taken together as a range. A dash that has no character
                // after it, as in [a-], falls to the branch below and stands for itself.
                if (k + 2 < items.size() && items[k + 1] == '-') {
                    const unsigned char high = static_cast<unsigned char>(items[k + 2]);
                    if (high < low)
                        SyntaxError(text, "a range in a pattern runs backwards");
                    members += items.substr(k, 3);
                    AppendOtherCase(members, low, high);
                    k += 2;
                } else if (low == '-') {
                    // Set aside and written first in the class; left between two members it would
                    // turn them into a range.
                    dash = true;
                } else if (low == '^') {
                    caret = true;
                } else {
                    members += static_cast<char>(low);
                    AppendOtherCase(members, low, low);
                }
            }
            // Nothing but ^ is left here. GLOB would take [^] for the start of a negated class, so
            // the character goes out bare, where it has no special meaning: [^]# gives ^[0-9].
            if (!negated && !dash && members.empty()) {
                out += '^';
                continue;
            }
            out += negated ? "[^" : "[";
            out += (dash ? "-" : "") + members + (caret ? "^" : "") + "]";
        } else if (IsAsciiLetter(c)) {
            out += '[';
            out += static_cast<char>(c);
            AppendOtherCase(out, c, c);
            out += ']';
        } else {
            out += static_cast<char>(c);
        }
    }
    return StringLiteral(out);
}

// The two-digit years of the dialect's dates: up to 29 in this century, from 30 in the last.
int FullYear(int year, std::size_t digits)
{
    constexpr int CENTURY_PIVOT = 30;
    // The number of characters written decides, not the value: 29 becomes 2029 and 30 becomes
    // 1930, but 0029 stays the year 29.
    if (digits > 2)
        return year;
    return year + (year < CENTURY_PIVOT ? 2000 : 1900);
}

bool ParseNumber(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    // from_chars skips no blanks and stops at the first character that does not belong to the
    // number. Comparing the end refuses 12a, and a number too large for int comes back with an
    // error code.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> SplitAny(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs one step past the text to close the last part. Empty parts are kept, so
    // 1//2024 gives three parts and ParseNumber then refuses the empty one.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A select list that calls one of these gives rows that are not the table's own, so SimpleSelect
// turns it down. The words are in lower case, as in the lists below, and have to be compared with
// a lowered word.
constexpr std::array AGGREGATES = {"avg",   "count",  "first", "group_concat", "last", "max", "min",
                                   "stdev", "stdevp", "sum",   "total",        "var",  "varp"};

// Words after which "NOT <Boolean column>" is complete.
constexpr std::array NOT_ENDS = {"and", "or", "xor", "eqv", "imp", "order", "group", "having", "union"};

// Words that end an operand of a comparison on either side.
constexpr std::array OPERAND_ENDS = {"and",   "or",    "xor",    "eqv",  "imp",  "not",  "where", "having",
                                     "order", "group", "select", "when", "then", "else", "on",    "union"};

// What makes an expression a test, whose value is true or false.
constexpr std::array TEST_WORDS = {"and", "or", "xor", "eqv", "imp", "not", "like", "is", "in", "between"};
constexpr std::array<std::string_view, 7> TEST_SYMBOLS = {"=", "<>", "<", ">", "<=", ">=", "!="};

template <std::size_t N>
bool OneOf(const std::array<const char*, N>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

std::string QuoteName(std::string_view name)
{
    return Enclosed(name, '"');
}

// Reads a date with an optional time after a blank and writes it as fixed-width text with the year
// first, or gives nullopt. 3/7/29 2:05 pm becomes 2029-03-07 14:05:00. A date alone gets the time
// 00:00:00, and a time alone is refused, since three date parts are required.
std::optional<std::string> JetDateToStored(std::string_view text)
{
    text = Trim(text);
    const std::size_t blank = text.find(' ');
    const std::string_view datePart = text.substr(0, blank);
    std::string_view timePart = blank == std::string_view::npos ? std::string_view() : Trim(text.substr(blank));

    int year = 0, month = 0, day = 0;
    const auto date = SplitAny(datePart, datePart.find('-') != std::string_view::npos ? "-" : "/");
    if (date.size() != 3)
        return std::nullopt;
    // Four characters in front mean year, month, day, whichever separator is used; otherwise the
    // order is month, day, year.
    const bool isoOrder = date[0].size() == 4;
    if (!ParseNumber(date[isoOrder ? 0 : 2], year) || !ParseNumber(date[isoOrder ? 1 : 0], month) ||
        !ParseNumber(date[isoOrder ? 2 : 1], day))
        return std::nullopt;
    if (!isoOrder)
        year = FullYear(year, date[2].size());

    int hour = 0, minute = 0, second = 0;
    if (!timePart.empty()) {
        int pm = -1;
        const std::string lowerTime = LowerAscii(timePart);
        if (lowerTime.ends_with("am") || lowerTime.ends_with("pm")) {
            pm = lowerTime.ends_with("pm") ? 1 : 0;
            timePart = Trim(timePart.substr(0, timePart.size() - 2));
        }
        const auto time = SplitAny(timePart, ":");
        if (time.size() < 2 || time.size() > 3 || !ParseNumber(time[0], hour) || !ParseNumber(time[1], minute) ||
            (time.size() == 3 && !ParseNumber(time[2], second)))
            return std::nullopt;
        if (pm >= 0) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            // The remainder turns 12 into 0 before the half day is added: 12 am is 0, 12 pm is 12
            // and 2 pm is 14.
            hour = hour % 12 + (pm ? 12 : 0);
        }
    }
    // The parts were only read as numbers so far; this refuses those that form no date or time,
    // such as month 13.
    if (!CDateTime::FromParts(year, month, day, hour, minute, second).IsValid())
        return std::nullopt;
    return Sprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

// Cuts the text into tokens in one pass. A token keeps its content without brackets or quotes, so
// later code tells a name from a string by its kind. The white space in front is kept as well, and
// the translation puts it out again, so words do not run together; white space at the very end is
// dropped.
CJetStatement::CJetStatement(std::string_view text) : m_text(text)
{
    std::size_t i = 0;
    while (true) {
        const std::size_t leadStart = i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        Token token{SYMBOL, {}, std::string(text.substr(leadStart, i - leadStart))};
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsNameStart(c)) {
            const std::size_t start = i;
            while (i < text.size() && IsNamePart(static_cast<unsigned char>(text[i])))
                ++i;
            token.kind = NAME;
            token.text = text.substr(start, i - start);
        } else if (std::isdigit(c) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            const std::size_t start = i;
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < text.size() && (text[j] == '+' || text[j] == '-'))
                    ++j;
                // The exponent is taken only when a digit follows: 1e5 and 1e-5 are one number
                // each, while 2e is the number 2 followed by the name e.
                if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                    i = j;
                    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                        ++i;
                }
            }
            token.kind = NUMBER;
            token.text = text.substr(start, i - start);
        } else if (c == '[') {
            const std::size_t close = text.find(']', i + 1);
            if (close == std::string_view::npos)
                SyntaxError(text, "a name in brackets is not closed");
            token.kind = BRACKETED;
            token.text = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '\'' || c == '"') {
            token.kind = STRING;
            ++i;
            while (true) {
                if (i >= text.size())
                    SyntaxError(text, "a string is not closed");
                if (static_cast<unsigned char>(text[i]) == c) {
                    // A doubled quote stands for one quote in the string and does not end it:
                    // 'It''s' is kept as It's.
                    if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == c) {
                        token.text += static_cast<char>(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += text[i++];
            }
        } else if (c == '#') {
            const std::size_t close = text.find('#', i + 1);
            if (close == std::string_view::npos)
                SyntaxError(text, "a date is not closed");
            // The date is converted here, so a DATE token already holds the stored form and an
            // invalid date is refused before any translation starts.
            const auto stored = JetDateToStored(text.substr(i + 1, close - i - 1));
            if (!stored)
                SyntaxError(text, Sprintf("the date #%s# is not valid", text.substr(i + 1, close - i - 1)));
            token.kind = DATE;
            token.text = *stored;
            i = close + 1;
        } else {
            static constexpr std::array<std::string_view, 4> pairs = {"<>", "<=", ">=", "!="};
            token.text = text.substr(i, 1);
            // Two-character operators go before single ones; otherwise <> would become two tokens
            // and the checks for it would never match.
            for (std::string_view pair : pairs)
                if (text.substr(i, 2) == pair)
                    token.text = pair;
            i += token.text.size();
        }
        m_tokens.push_back(std::move(token));
    }
    // A semicolon at the end is dropped, so the translated text can be placed inside a larger
    // statement, as a column's DEFAULT is.
    if (!m_tokens.empty() && m_tokens.back().kind == SYMBOL && m_tokens.back().text == ";")
        m_tokens.pop_back();
}

// Gives the words of the text in order, repeats included. Keywords and function names are among
// them, because the tokens do not tell these from columns.
std::vector<std::string> CJetStatement::Names() const
{
    std::vector<std::string> names;
    for (const Token& token : m_tokens)
        if (token.kind == NAME || token.kind == BRACKETED)
            names.push_back(token.text);
    return names;
}

bool CJetStatement::IsSelect() const
{
    return !m_tokens.empty() && m_tokens.front().kind == NAME && LowerAscii(m_tokens.front().text) == "select";
}

// The token at open must be an opening parenthesis; the result is the index of its partner before
// end. Parentheses inside strings or bracketed names do not count, as they are part of those
// tokens.
std::size_t CJetStatement::MatchingParen(std::size_t open, std::size_t end) const
{
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        if (m_tokens[i].kind != SYMBOL)
            continue;
        if (m_tokens[i].text == "(")
            ++depth;
        else if (m_tokens[i].text == ")" && --depth == 0)
            return i;
    }
    SyntaxError(m_text, "a parenthesis is not closed");
}

// Gives the first token outside parentheses that wanted accepts, or end when there is none.
// Parentheses themselves are not offered to wanted.
template <class Wanted>
std::size_t CJetStatement::FindAtTopLevel(std::size_t begin, std::size_t end, Wanted wanted) const
{
    int depth = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Token& token = m_tokens[i];
        if (token.kind == SYMBOL && token.text == "(")
            ++depth;
        else if (token.kind == SYMBOL && token.text == ")")
            --depth;
        else if (depth == 0 && wanted(token))
            return i;
    }
    return end;
}

// The keyword must be given in lower case. A bracketed name does not match, so a column [order] is
// not taken for ORDER BY.
std::size_t CJetStatement::FindTopLevel(std::string_view keyword, std::size_t begin, std::size_t end) const
{
    return FindAtTopLevel(begin, end,
                          [&](const Token& token) { return token.kind == NAME && LowerAscii(token.text) == keyword; });
}

// Comparison and arithmetic signs are not among the ends, so in a > 1 = True the whole of a > 1 is
// the left operand.
bool CJetStatement::EndsOperand(std::size_t i) const
{
    const Token& token = m_tokens[i];
    if (token.kind == SYMBOL)
        return token.text == "(" || token.text == ")" || token.text == ",";
    return token.kind == NAME && OneOf(OPERAND_ENDS, LowerAscii(token.text));
}

// Tells whether a range of tokens gives true or false rather than some other value. Parentheses
// around the whole range are peeled off by recursion, so ((a > 1)) is a test too, while a + 1 is
// not.
bool CJetStatement::IsTest(std::size_t begin, std::size_t end) const
{
    if (begin >= end)
        return false;
    const Token& first = m_tokens[begin];
    if (first.kind == SYMBOL && first.text == "(" && MatchingParen(begin, end) == end - 1)
        return IsTest(begin + 1, end - 1);
    // When one call makes up the whole range, its name decides. What is compared inside its
    // arguments says nothing about its result.
    if (first.kind == NAME && end - begin > 1 && m_tokens[begin + 1].kind == SYMBOL &&
        m_tokens[begin + 1].text == "(" && MatchingParen(begin + 1, end) == end - 1) {
        const std::string word = LowerAscii(first.text);
        return word == "isnull" || word == "isempty";
    }
    return FindAtTopLevel(begin, end, [](const Token& token) {
               if (token.kind == SYMBOL)
                   return std::find(TEST_SYMBOLS.begin(), TEST_SYMBOLS.end(), token.text) != TEST_SYMBOLS.end();
               return token.kind == NAME && OneOf(TEST_WORDS, LowerAscii(token.text));
           }) != end;
}

// Gives how many tokens after op spell True: 1 for the word, 2 for a minus sign and 1, and 0 for
// anything else. Callers use the number to step over them.
std::size_t CJetStatement::TrueAfter(std::size_t op, std::size_t end) const
{
    if (op + 1 < end && m_tokens[op + 1].kind == NAME && LowerAscii(m_tokens[op + 1].text) == "true")
        return 1;
    if (op + 2 < end && m_tokens[op + 1].kind == SYMBOL && m_tokens[op + 1].text == "-" &&
        m_tokens[op + 2].kind == NUMBER && m_tokens[op + 2].text == "1")
        return 2;
    return 0;
}

// True for (a > 1) = True but not for flag = True, where a column is compared with the stored
// value. In = True + 1 the word is just the beginning of a longer operand, so the token after it
// must end the operand.
bool CJetStatement::ComparesTestWithTrue(std::size_t begin, std::size_t op, std::size_t end) const
{
    const std::size_t length = TrueAfter(op, end);
    if (length == 0 || (op + length + 1 < end && !EndsOperand(op + length + 1)))
        return false;
    // The left operand reaches back to the start of the comparison.
    std::size_t start = op;
    // Walking backwards, a closing parenthesis goes one level down and an opening one comes back
    // up. An opening one met at depth 0 encloses the comparison and ends the operand.
    int depth = 0;
    while (start > begin) {
        const Token& token = m_tokens[start - 1];
        if (token.kind == SYMBOL && token.text == ")")
            ++depth;
        else if (token.kind == SYMBOL && token.text == "(" && depth > 0)
            --depth;
        else if (depth == 0 && EndsOperand(start - 1))
            break;
        --start;
    }
    return IsTest(start, op);
}

// The same question with the sides exchanged, as in True = (a > 1), asked at the token True.
bool CJetStatement::TrueComparedWithTest(std::size_t i, std::size_t end) const
{
    if (i + 2 >= end || m_tokens[i + 1].kind != SYMBOL || (m_tokens[i + 1].text != "=" && m_tokens[i + 1].text != "<>"))
        return false;
    // Only a parenthesised test or a test function: a bare comparison after True binds to True first.
    std::size_t open = i + 2;
    // Steps over a function name; IsTest at the end then accepts the call only if it is one of the
    // functions known to give a test.
    if (m_tokens[open].kind == NAME && open + 1 < end && m_tokens[open + 1].kind == SYMBOL &&
        m_tokens[open + 1].text == "(")
        ++open;
    if (m_tokens[open].kind != SYMBOL || m_tokens[open].text != "(")
        return false;
    const std::size_t close = MatchingParen(open, end);
    return (close + 1 == end || EndsOperand(close + 1)) && IsTest(i + 2, close + 1);
}

std::string CJetStatement::Translate(const JetBooleans& booleans) const
{
    return TranslateRange(0, m_tokens.size(), booleans);
}

// Writes the tokens from begin up to end in SQLite's form. Looks to either side stay within the
// range, so a part such as a function's argument or a WHERE condition can be translated by itself.
std::string CJetStatement::TranslateRange(std::size_t begin, std::size_t end, const JetBooleans& booleans) const
{
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        const Token& token = m_tokens[i];
        out += token.lead;
        switch (token.kind) {
        case BRACKETED:
            out += QuoteName(token.text);
            break;
        case STRING:
            // The LIKE branch under NAME asks NeedsGlob about the same string, so the operator and
            // the pattern change together; they must go on using the same test.
            if (i > begin && m_tokens[i - 1].kind == NAME && LowerAscii(m_tokens[i - 1].text) == "like")
                out += NeedsGlob(token.text) ? GlobPattern(m_text, token.text) : LikePattern(token.text);
            else
                out += StringLiteral(token.text);
            break;
        case DATE:
            out += StringLiteral(token.text);
            break;
        case NUMBER:
            out += token.text;
            break;
        case SYMBOL:
            if ((token.text == "=" || token.text == "<>") && ComparesTestWithTrue(begin, i, end)) {
                // A test gives 1 here where the dialect's True is -1: ask whether it holds instead.
                out += token.text == "=" ? "<>" : "=";
                out += m_tokens[i + 1].lead + "0";
                // 0 has been written in place of True or -1, so their one or two tokens are
                // stepped over. (a > 1) = True comes out as (a > 1) <> 0.
                i += TrueAfter(i, end);
                break;
            }
            // Joining text is & in the dialect, but SQLite reads & as a bitwise operation on
            // integers.
            out += token.text == "&" ? "||" : token.text;
            break;
        case NAME: {
            const std::string word = LowerAscii(token.text);
            const bool call = i + 1 < end && m_tokens[i + 1].kind == SYMBOL && m_tokens[i + 1].text == "(";
            if (word == "like" && i + 1 < end && m_tokens[i + 1].kind == STRING && NeedsGlob(m_tokens[i + 1].text)) {
                out += "GLOB";
            } else if (word == "true" && TrueComparedWithTest(i, end)) {
                // True = (a > 1) becomes 0 <> (a > 1). The operator is written here and skipped;
                // the test after it is translated by the next turns of the loop.
                out += "0" + m_tokens[i + 1].lead + (m_tokens[i + 1].text == "=" ? "<>" : "=");
                ++i;
            } else if (word == "true") {
                out += "-1";
            } else if (word == "false") {
                out += "0";
            } else if (call && (word == "isnull" || word == "isempty")) {
                // The argument is translated by recursion, so dates, names and nested calls in it
                // are converted too. The outer parentheses hold the result together: IsNull(a) =
                // False becomes ((a) IS NULL) = 0. Setting i to the closing parenthesis skips the
                // call.
                const std::size_t close = MatchingParen(i + 1, end);
                const std::string inner = TranslateRange(i + 2, close, booleans);
                if (word == "isnull")
                    out += "((" + inner + ") IS NULL)";
                else
                    // Only a variable that was never given a value is empty; a column's value never is.
                    out += "(0 AND (" + inner + ") IS NULL)";
                i = close;
            } else if (word == "not" && i + 1 < end &&
                       (m_tokens[i + 1].kind == NAME || m_tokens[i + 1].kind == BRACKETED) &&
                       booleans.count(LowerAscii(m_tokens[i + 1].text)) &&
                       !(i > begin && m_tokens[i - 1].kind == NAME && LowerAscii(m_tokens[i - 1].text) == "is") &&
                       (i + 2 >= end ||
                        (m_tokens[i + 2].kind == SYMBOL &&
                         (m_tokens[i + 2].text == ")" || m_tokens[i + 2].text == ",")) ||
                        (m_tokens[i + 2].kind == NAME && OneOf(NOT_ENDS, LowerAscii(m_tokens[i + 2].text))))) {
                // Comparing with 0 lets an index serve the test, where NOT would read the whole table.
                const std::string column = QuoteName(m_tokens[i + 1].text);
                // The map's value tells whether =0 is enough. If not, rows with NULL in the column
                // are asked for as well, since a comparison with NULL is not true and would leave
                // them out. NOT active becomes "active"=0 or ("active"=0 OR "active" IS NULL).
                if (booleans.at(LowerAscii(m_tokens[i + 1].text)))
                    out += column + "=0";
                else
                    out += "(" + column + "=0 OR " + column + " IS NULL)";
                ++i;
            } else {
                out += token.text;
            }
            break;
        }
        }
    }
    return out;
}

// Splits a SELECT on one table into table, list, condition and order, or gives nullopt for a query
// of any other shape. The table is the bare name, without brackets or quotes; the other parts are
// already translated and may begin with the white space that stood before them.
std::optional<JetSimpleSelect> CJetStatement::SimpleSelect(const JetBooleans& booleans) const
{
    const std::size_t end = m_tokens.size();
    if (!IsSelect())
        return std::nullopt;
    const std::size_t from = FindTopLevel("from", 1, end);
    if (from == end || from == 1)
        return std::nullopt;
    // Searched outside parentheses only, so a subquery in the condition may contain these words.
    for (const char* word :
         {"group", "having", "union", "join", "limit", "into", "distinct", "distinctrow", "top", "intersect", "except"})
        if (FindTopLevel(word, 1, end) != end)
            return std::nullopt;
    // Unlike the keyword search, this looks inside parentheses too, so an aggregate within a
    // larger expression is found as well.
    for (std::size_t i = 1; i + 1 < from; ++i)
        if (m_tokens[i].kind == NAME && m_tokens[i + 1].kind == SYMBOL && m_tokens[i + 1].text == "(" &&
            OneOf(AGGREGATES, LowerAscii(m_tokens[i].text)))
            return std::nullopt;

    const std::size_t where = FindTopLevel("where", from + 1, end);
    const std::size_t order = FindTopLevel("order", from + 1, end);
    const std::size_t tableEnd = std::min(where, order);
    // Exactly one token may stand between FROM and the next clause or the end. An alias, a second
    // table or a name with a dot makes it longer and is turned down.
    if (tableEnd != from + 2 || (m_tokens[from + 1].kind != NAME && m_tokens[from + 1].kind != BRACKETED))
        return std::nullopt;
    if (order != end && where != end && where > order)
        return std::nullopt;
    if (order != end && (order + 1 >= end || LowerAscii(m_tokens[order + 1].text) != "by"))
        return std::nullopt;

    JetSimpleSelect parts;
    parts.table = m_tokens[from + 1].text;
    parts.list = TranslateRange(1, from, booleans);
    // A missing ORDER BY leaves order equal to end, so the condition then runs to the end of the
    // text.
    if (where != end)
        parts.condition = TranslateRange(where + 1, order, booleans);
    if (order != end)
        parts.order = TranslateRange(order + 2, end, booleans);
    return parts;
}

// Describes the items of the select list in order. For SELECT id, count(*) AS n, a + b FROM t the
// first has the column id, the second the function count with the argument *, and the third is
// blank but still holds its place.
std::vector<JetSelectItem> CJetStatement::SelectItems() const
{
    std::vector<JetSelectItem> items;
    if (!IsSelect())
        return items;
    const std::size_t from = FindTopLevel("from", 1, m_tokens.size());
    std::size_t start = 1;
    int depth = 0;
    // The turn at i equal to from closes the last item, which no comma follows. Without a FROM
    // that index is one past the last token, so no token is read there.
    for (std::size_t i = 1; i <= from; ++i) {
        const bool atEnd = i == from;
        const Token* token = atEnd ? nullptr : &m_tokens[i];
        if (token && token->kind == SYMBOL && token->text == "(")
            ++depth;
        else if (token && token->kind == SYMBOL && token->text == ")")
            --depth;
        if (!atEnd && !(depth == 0 && token->kind == SYMBOL && token->text == ","))
            continue;
        std::size_t itemEnd = i;
        // An alias does not change what the item is.
        if (itemEnd >= start + 2 && m_tokens[itemEnd - 2].kind == NAME &&
            LowerAscii(m_tokens[itemEnd - 2].text) == "as")
            itemEnd -= 2;
        JetSelectItem item;
        const std::size_t length = itemEnd - start;
        // A star stands for a number of columns that the text does not tell, so items could not be
        // matched to columns by position; the list is given up as a whole.
        if (length == 1 && m_tokens[start].kind == SYMBOL && m_tokens[start].text == "*")
            return {};
        if (length == 1 && (m_tokens[start].kind == NAME || m_tokens[start].kind == BRACKETED))
            item.column = m_tokens[start].text;
        if (length == 4 && m_tokens[start].kind == NAME && m_tokens[start + 1].text == "(" &&
            m_tokens[start + 3].text == ")" &&
            (m_tokens[start + 2].kind == NAME || m_tokens[start + 2].kind == BRACKETED ||
             m_tokens[start + 2].text == "*")) {
            item.function = LowerAscii(m_tokens[start].text);
            item.argument = m_tokens[start + 2].text;
        }
        items.push_back(std::move(item));
        start = i + 1;
    }
    return items;
}
