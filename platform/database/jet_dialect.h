#pragma once
// Translates the query dialect that the program writes into SQLite's: [names], #dates#, strings in either
// kind of quote, True and False (-1 and 0, also where a test is compared with True), isnull(x), isempty(x),
// LIKE with *, ?, # and character classes, two-digit years, & for joining texts,
// and NOT before a Boolean column, which holds for a Null value too and is written so that an index can
// serve it. Works on tokens, never by searching and replacing. Texts go in as Windows-1252 and come out in
// the same code page; the caller converts them for SQLite. Malformed literals raise CDaoException.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Boolean columns of the tables that a statement names, by lower-case name; true when a column can
// never be Null.
using JetBooleans = std::map<std::string, bool>;

// A top-level item of a SELECT list, for guessing the type of a computed column.
struct JetSelectItem
{
    std::string function; // lower case, when the item is a call with one plain argument
    std::string argument; // that argument's name, or "*"
    std::string column;   // the name, when the item is a plain (or bracketed) name
};

// A SELECT whose rows are rows of one table, so that a record set can keep their keys and change them.
struct JetSimpleSelect
{
    std::string table;     // as written, unquoted
    std::string list;      // translated
    std::string condition; // translated; empty when there is no WHERE
    std::string order;     // translated; empty when there is no ORDER BY
};

class CJetStatement
{
public:
    explicit CJetStatement(std::string_view text);

    // Every name that the text uses, bare or bracketed, for looking up its tables.
    std::vector<std::string> Names() const;
    // The whole statement in SQLite's dialect, a final ';' dropped.
    std::string Translate(const JetBooleans& booleans) const;
    bool IsSelect() const;
    // The parts of a single-table SELECT without grouping, aggregates, joins or DISTINCT; nothing otherwise.
    std::optional<JetSimpleSelect> SimpleSelect(const JetBooleans& booleans) const;
    // The items of a SELECT's list; empty when it has "*" or is no SELECT.
    std::vector<JetSelectItem> SelectItems() const;

    enum Kind
    {
        NAME,
        BRACKETED,
        STRING,
        DATE,
        NUMBER,
        SYMBOL,
    };
    struct Token
    {
        Kind kind;
        std::string text; // names and strings without their quotes; dates as stored text
        std::string lead; // the blanks before the token
    };

private:
    std::string TranslateRange(std::size_t begin, std::size_t end, const JetBooleans& booleans) const;
    std::size_t MatchingParen(std::size_t open, std::size_t end) const;
    // Whether the token at i ends the operand of a comparison (a bracket, a comma or a joining word).
    bool EndsOperand(std::size_t i) const;
    // Whether the tokens form a test: a comparison, a joined or negated condition, or isnull or isempty.
    bool IsTest(std::size_t begin, std::size_t end) const;
    // The number of tokens of True (or -1) after the comparison at op; 0 when there is none.
    std::size_t TrueAfter(std::size_t op, std::size_t end) const;
    // "<test> = True" (or -1) with the comparison at op, and "True = (<test>)" with True at i.
    bool ComparesTestWithTrue(std::size_t begin, std::size_t op, std::size_t end) const;
    bool TrueComparedWithTest(std::size_t i, std::size_t end) const;
    // The index of the first top-level keyword in [begin, end), or end.
    std::size_t FindTopLevel(std::string_view keyword, std::size_t begin, std::size_t end) const;
    // The index of the first token in [begin, end) outside every parenthesis that is wanted, or end.
    template <class Wanted>
    std::size_t FindAtTopLevel(std::size_t begin, std::size_t end, Wanted wanted) const;

    std::string m_text;
    std::vector<Token> m_tokens;
};

// Formats a stored date text from the dialect's "%m/%d/%Y %H:%M:%S" (or "%Y-%m-%d %H:%M:%S"); the time is
// optional. Nothing for a text that is no date.
std::optional<std::string> JetDateToStored(std::string_view text);

// The name as an SQLite identifier, in double quotes, with a double quote inside it doubled.
std::string QuoteName(std::string_view name);
