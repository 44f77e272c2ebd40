#include "engine/processing/reply_parser.h"

#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"
#include "engine/processing/word_compare.h"
#include "foundation/rich_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A reply or form shorter than this holds no answers worth looking for.
constexpr std::size_t MIN_TEXT_LENGTH = 10;
// The leading and trailing end entries and at least two more.
constexpr std::int32_t MIN_REPLY_ENTRIES = 4;
// Below this share of the form's words the reply is taken for something else than an answer to the form.
constexpr double MIN_CONFIDENCE = 10.0;
constexpr std::uint32_t RECOGNISED_COLOUR = 0x008000;
constexpr std::uint32_t TEXT_COLOUR = 0x000000;
constexpr unsigned char FIRST_HIGH = 0x80;

bool IsHigh(char c)
{
    return static_cast<unsigned char>(c) >= FIRST_HIGH;
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Tells quickly that a word does not occur in a long stretch of text, by the sequences of up to three bytes that
// the stretch holds, so that looking for the form's words around a long answer stays cheap. A plain search is
// cheaper for short stretches: for those the filter lets every word through.
class CWordFilter
{
public:
    // Looks at the stretch for the words asked about next; it must outlive them.
    void Reset(std::string_view stretch)
    {
        m_active = stretch.size() >= LONG_STRETCH;
        if (!m_active)
            return;
        m_singles.assign(256 / 64, 0);
        m_pairs.assign((1 << 16) / 64, 0);
        m_triples.assign((1 << 24) / 64, 0);
        std::uint32_t window = 0;
        for (std::size_t i = 0; i < stretch.size(); ++i) {
            window = (window << 8 | Byte(stretch[i])) & 0xFFFFFF;
            Set(m_singles, window & 0xFF);
            if (i >= 1)
                Set(m_pairs, window & 0xFFFF);
            if (i >= 2)
                Set(m_triples, window);
        }
    }

    // False when the word occurs nowhere in the stretch (nor in any part of it).
    bool MayOccur(std::string_view word) const
    {
        if (!m_active || word.empty())
            return true;
        if (word.size() == 1)
            return Test(m_singles, Byte(word[0]));
        if (word.size() == 2)
            return Test(m_pairs, Byte(word[0]) << 8 | Byte(word[1]));
        for (std::size_t i = 0; i + 2 < word.size(); ++i) {
            if (!Test(m_triples, Byte(word[i]) << 16 | Byte(word[i + 1]) << 8 | Byte(word[i + 2])))
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t LONG_STRETCH = 1 << 16;

    static std::uint32_t Byte(char c) { return static_cast<unsigned char>(c); }
    static bool Test(const std::vector<std::uint64_t>& bits, std::uint32_t index)
    {
        return (bits[index >> 6] >> (index & 63)) & 1;
    }
    static void Set(std::vector<std::uint64_t>& bits, std::uint32_t index) { bits[index >> 6] |= 1ull << (index & 63); }

    bool m_active = false;
    std::vector<std::uint64_t> m_singles;
    std::vector<std::uint64_t> m_pairs;
    std::vector<std::uint64_t> m_triples;
};

// The last occurrence of the word in the text, found by its last byte.
std::size_t FindLast(std::string_view text, std::string_view word)
{
    if (word.empty() || word.size() > text.size())
        return std::string_view::npos;
    const char last = word.back();
    std::size_t end = text.size();
    while (end >= word.size()) {
        const void* hit = memrchr(text.data() + word.size() - 1, last, end - word.size() + 1);
        if (!hit)
            return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1 - word.size();
        if (text.compare(at, word.size(), word) == 0)
            return at;
        end = at + word.size() - 1;
    }
    return std::string_view::npos;
}

// The form and reply lists, and where the answers may stand in the reply.
struct ParseLists
{
    const CWordList& form;
    const CWordList& reply;
    // The reply is the text between two good keys: its start, and the start of the line of the closing key's lead
    // text, stand in for a paired word before the first field and after the last one.
    bool betweenKeys;
    std::int32_t closingLeadStart;
    CWordFilter& filter;
};

// A word of the form that ran on into bytes from 0x80 up (an accented letter) in the mailed text: the same
// bytes in the reply belong to the word, not to an answer.
bool FormWordRunsOn(const CWordList& form, std::int32_t index)
{
    const WordListEntry& entry = form[index];
    const std::size_t end = static_cast<std::size_t>(entry.wordStart + entry.wordLength);
    return end < form.GetSource().size() && IsHigh(form.GetSource()[end]);
}

bool FormWordRunsBack(const CWordList& form, std::int32_t index)
{
    const WordListEntry& entry = form[index];
    return entry.wordStart > 0 && IsHigh(form.GetSource()[static_cast<std::size_t>(entry.wordStart - 1)]);
}

std::int32_t SkipHighForward(std::string_view text, std::int32_t pos, std::int32_t limit)
{
    while (pos < limit && IsHigh(text[static_cast<std::size_t>(pos)]))
        ++pos;
    return pos;
}

std::int32_t SkipHighBack(std::string_view text, std::int32_t pos, std::int32_t limit)
{
    while (pos > limit && IsHigh(text[static_cast<std::size_t>(pos - 1)]))
        --pos;
    return pos;
}

// Where the reply text after the partner of form entry lo begins: after the partner's word, with the bytes that
// belonged to the form's word.
std::int32_t EndOfPartner(const ParseLists& lists, std::int32_t lo, std::int32_t limit)
{
    const WordListEntry& partner = lists.reply[lists.form[lo].partner];
    if (!partner.HasWord())
        return partner.offset;
    const std::int32_t end = partner.wordStart + partner.wordLength;
    return FormWordRunsOn(lists.form, lo) ? SkipHighForward(lists.reply.GetSource(), end, limit) : end;
}

// Where the partner of form entry hi begins in the reply, or the line of the closing key's lead for the trailing
// end entry.
std::int32_t StartOfPartner(const ParseLists& lists, std::int32_t hi, std::int32_t limit)
{
    if (hi == lists.form.GetCount() - 1)
        return lists.closingLeadStart;
    const WordListEntry& partner = lists.reply[lists.form[hi].partner];
    return FormWordRunsBack(lists.form, hi) ? SkipHighBack(lists.reply.GetSource(), partner.offset, limit)
                                            : partner.offset;
}

// Whether the ">" that ends an answer closes an angle bracket opened in its last word, as in an address typed
// Li Wei <li@example.net>. An answer that opens with the bracket, <Yes> typed inside angle delimiters, is
// taken to end with the delimiter's own ">" instead.
bool ClosesOwnBracket(std::string_view text)
{
    std::size_t word = text.size() - 1;
    while (word > 0 && !IsWhite(text[word - 1]))
        --word;
    const std::size_t bracket = text.find('<', std::max<std::size_t>(word, 1));
    return bracket < text.size() - 1;
}

bool PairedWord(const CWordList& list, std::int32_t index)
{
    return list[index].IsPaired() && list[index].HasWord();
}

// The reply text that stands where a response stood, and the paired form words around the response.
struct ResponseSpan
{
    std::int32_t start = -1;
    std::int32_t length = 0;
    // The nearest paired form words before and after the response, or the ends of the form between good keys.
    // The responses between the same two share the reply text between their partners.
    std::int32_t lo = 0;
    std::int32_t hi = 0;
};

// The reply text that stands where form entry k stood: between the partners of the nearest paired form words
// around it, less the form's own unpaired words between those and the field (its delimiters), white space and
// quote prefixes at both ends. None when no text stands there; the length may come out 0.
std::optional<ResponseSpan> FindResponseSpan(ParseLists& lists, std::int32_t k)
{
    const CWordList& form = lists.form;
    const std::string_view source = lists.reply.GetSource();

    std::int32_t lo = k - 1;
    while (lo >= 0 && !PairedWord(form, lo))
        --lo;
    if (lo < 0) {
        if (!lists.betweenKeys)
            return std::nullopt;
        lo = 0;
    }
    std::int32_t hi = k;
    while (hi < form.GetCount() && !PairedWord(form, hi))
        ++hi;
    if (hi >= form.GetCount()) {
        if (!lists.betweenKeys)
            return std::nullopt;
        hi = form.GetCount() - 1;
    }

    const std::int32_t from = EndOfPartner(lists, lo, static_cast<std::int32_t>(source.size()));
    const std::int32_t to = std::max(from, StartOfPartner(lists, hi, from));
    // Nothing but white space between the two neighbours: no answer stands there.
    if (std::all_of(source.begin() + from, source.begin() + to,
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return std::nullopt;
    ResponseSpan span{from, to - from, lo, hi};
    std::int32_t& start = span.start;
    std::int32_t& length = span.length;
    lists.filter.Reset(source.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));

    for (++lo; lo <= k && !form[lo].HasWord(); ++lo) {
    }
    for (--hi; hi >= k && !form[hi].HasWord(); --hi) {
    }

    const std::string& prefix = lists.reply.GetQuotePrefix();
    const auto text = [&]() {
        return source.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    };
    const auto drop = [&](std::int32_t count) {
        start += count;
        length -= count;
    };
    // The form's words go on being looked for while any remain on either side, even after a round that found
    // nothing: the delimiter of one side may stand behind text that another round removes.
    bool changed = true;
    while (length != 0 && (changed || lo < k || hi >= k)) {
        const std::int32_t before = length;
        if (lo < k) {
            const std::string_view word = form.GetWord(lo);
            const std::size_t p =
                word.empty() || !lists.filter.MayOccur(word) ? std::string_view::npos : text().find(word);
            if (p != std::string_view::npos) {
                std::int32_t end = static_cast<std::int32_t>(p + word.size());
                if (FormWordRunsOn(form, lo))
                    end = SkipHighForward(text(), end, length);
                drop(end);
            }
            ++lo;
        }
        while (length > 0 && IsWhite(source[static_cast<std::size_t>(start)]))
            drop(1);
        if (!prefix.empty() && text().starts_with(prefix))
            drop(static_cast<std::int32_t>(prefix.size()));
        if (hi >= k) {
            const std::string_view word = form.GetWord(hi);
            const std::size_t p =
                word.empty() || !lists.filter.MayOccur(word) ? std::string_view::npos : FindLast(text(), word);
            if (p != std::string_view::npos) {
                std::int32_t end = static_cast<std::int32_t>(p);
                if (FormWordRunsBack(form, hi))
                    end = SkipHighBack(text(), end, 0);
                length = end;
            }
            --hi;
        }
        while (length > 0 && IsWhite(source[static_cast<std::size_t>(start + length - 1)]))
            --length;
        if (!prefix.empty() && text().ends_with(prefix) && !(prefix == ">" && ClosesOwnBracket(text())))
            length -= static_cast<std::int32_t>(prefix.size());
        changed = length != before;
    }
    return span;
}

// One response of the form, its line there, and the reply text found where it stood.
struct FoundResponse
{
    CFieldDesc desc;
    // The number of the form's line breaks up to the response's answer position.
    std::int32_t line = 0;
    std::optional<ResponseSpan> span;
    bool dropped = false;
    // The form's entries of the response's opening and closing delimiters; -1 without delimiters.
    std::int32_t opening = -1;
    std::int32_t closing = -1;

    bool HasText() const { return span && span->length > 0; }
};

bool IsLineBreak(const CWordList& list, std::int32_t index)
{
    return index > 0 && index < list.GetCount() - 1 && !list[index].HasWord();
}

// The number of the form's line breaks at or before the position, k being the first entry at or after it. The
// entry at k is no guide: for a response at the start of a line without delimiters it is the break before it.
std::int32_t LineAt(const CWordList& form, std::int32_t k, std::int32_t position)
{
    std::int32_t last = k;
    while (last < form.GetCount() && form[last].offset <= position)
        ++last;
    --last;
    if (last < 0)
        return 0;
    return form[last].line + (IsLineBreak(form, last) ? 1 : 0);
}

// Marks the form's words that are the response's delimiters, k being the first entry at or after its answer
// position.
void MarkDelimiters(const CWordList& form, std::int32_t k, const CQNResponse& response, std::vector<bool>& marks)
{
    const std::int32_t position = response.m_textPos;
    const auto opening = static_cast<std::int32_t>(response.m_question->OpeningDelimiter().size());
    const auto closing = static_cast<std::int32_t>(response.m_question->ClosingDelimiter().size());
    const auto mark = [&](std::int32_t i) {
        if (form[i].HasWord())
            marks[static_cast<std::size_t>(i)] = true;
    };
    for (std::int32_t i = k - 1; i >= 0 && form[i].offset >= position - opening; --i)
        mark(i);
    for (std::int32_t i = k; i < form.GetCount() && form[i].offset < position + closing; ++i)
        mark(i);
}

// The form entries whose words are the response's opening and closing delimiters, k being the first entry at or
// after its answer position: the words that begin where the opening delimiter begins and one after the answer
// position, where the closing delimiter's bracket stands. -1 for one that is not a word of its own.
std::pair<std::int32_t, std::int32_t> DelimiterEntries(const CWordList& form, std::int32_t k,
                                                       const CQNResponse& response)
{
    const std::string_view opening = response.m_question->OpeningDelimiter();
    if (opening.empty())
        return {-1, -1};
    const std::int32_t openingAt = response.m_textPos - static_cast<std::int32_t>(opening.size());
    const std::int32_t closingAt = response.m_textPos + 1;
    std::pair<std::int32_t, std::int32_t> entries{-1, -1};
    for (std::int32_t i = k - 1; i >= 0 && form[i].offset >= openingAt; --i) {
        if (form[i].HasWord() && form[i].offset == openingAt)
            entries.first = i;
    }
    for (std::int32_t i = k; i < form.GetCount() && form[i].offset <= closingAt; ++i) {
        if (form[i].HasWord() && form[i].offset == closingAt)
            entries.second = i;
    }
    return entries;
}

// A quote mark of any mail program, or several: no answer.
bool IsOnlyQuoteMarks(std::string_view word)
{
    return word.find_first_not_of(">|") == std::string_view::npos;
}

// Respondents who find the delimiters too narrow type the answer beside them: Name: [  ] Smith, or x [  ] Salad
// where the labels follow the marks. When the reply keeps the delimiters with nothing between them, the
// unrecognised words that stand on their side of the delimiters, on the same line, are the answer; a word of the
// form's line is not, nor are quote marks.
std::optional<ResponseSpan> AnswerBesideDelimiters(const ParseLists& lists, const FoundResponse& response,
                                                   const std::vector<bool>& openings)
{
    const CWordList& form = lists.form;
    const CWordList& reply = lists.reply;
    const std::int32_t o = response.opening;
    const std::int32_t c = response.closing;
    if (o < 0 || c < 0 || !form[o].IsPaired() || !form[c].IsPaired() || form[c].partner != form[o].partner + 1)
        return std::nullopt;

    const std::int32_t line = form[o].line;
    std::int32_t lineStart = o;
    while (lineStart > 0 && form[lineStart - 1].line == line)
        --lineStart;
    std::int32_t lineEnd = c;
    while (lineEnd + 1 < form.GetCount() && form[lineEnd + 1].line == line)
        ++lineEnd;
    std::vector<std::string_view> lineWords;
    std::int32_t firstWord = -1;
    for (std::int32_t i = lineStart; i <= lineEnd; ++i) {
        if (!form[i].HasWord())
            continue;
        lineWords.push_back(form.GetWord(i));
        if (firstWord < 0)
            firstWord = i;
    }
    std::int32_t nextWord = c + 1;
    while (nextWord <= lineEnd && !form[nextWord].HasWord())
        ++nextWord;
    const bool labelsFollow = openings[static_cast<std::size_t>(firstWord)] && nextWord <= lineEnd &&
                              !openings[static_cast<std::size_t>(nextWord)];

    const std::string_view prefix = reply.GetQuotePrefix();
    const auto takes = [&](std::int32_t j) {
        if (j <= 0 || j >= reply.GetCount() - 1 || reply[j].IsPaired() || !reply[j].HasWord())
            return false;
        const std::string_view word = reply.GetWord(j);
        return !word.empty() && !IsOnlyQuoteMarks(word) && word != prefix &&
               std::find(lineWords.begin(), lineWords.end(), word) == lineWords.end();
    };
    const std::int32_t step = labelsFollow ? -1 : 1;
    const std::int32_t from = labelsFollow ? form[o].partner - 1 : form[c].partner + 1;
    std::int32_t to = from;
    while (takes(to))
        to += step;
    if (to == from)
        return std::nullopt;
    const WordListEntry& first = reply[std::min(from, to - step)];
    const WordListEntry& last = reply[std::max(from, to - step)];
    return ResponseSpan{first.wordStart, last.wordStart + last.wordLength - first.wordStart, o, c};
}

// Which lines of the form came back in the reply, by their label words: the words of a line that are not the
// delimiters of a response. A line is kept when one of its label words was recognised, and was deleted when it
// has label words and none of them was.
class CFormLines
{
public:
    CFormLines(const CWordList& form, const std::vector<bool>& delimiters)
        : m_state(static_cast<std::size_t>(form.GetLineCount()) + 1, NO_LABEL)
    {
        for (std::int32_t i = 0; i < form.GetCount(); ++i) {
            const WordListEntry& entry = form[i];
            if (!entry.HasWord() || delimiters[static_cast<std::size_t>(i)])
                continue;
            State& state = m_state[static_cast<std::size_t>(entry.line)];
            if (entry.IsPaired())
                state = KEPT;
            else if (state == NO_LABEL)
                state = DELETED;
        }
    }

    bool IsKept(std::int32_t line) const { return StateOf(line) == KEPT; }
    bool IsDeleted(std::int32_t line) const { return StateOf(line) == DELETED; }

private:
    enum State : std::uint8_t
    {
        NO_LABEL,
        DELETED,
        KEPT,
    };

    State StateOf(std::int32_t line) const
    {
        const auto index = static_cast<std::size_t>(line);
        return line >= 0 && index < m_state.size() ? m_state[index] : NO_LABEL;
    }

    std::vector<State> m_state;
};

// A respondent who keeps only the chosen line of a choice and deletes the other options leaves the deleted ones
// between the same recognised words as the kept one, so they find the kept line's mark too. Responses with the
// same neighbours follow each other; among them, one on a deleted line yields nothing when one on a kept line
// found text.
void DropDeletedOptions(std::vector<FoundResponse>& found, const CFormLines& lines)
{
    std::vector<FoundResponse*> group;
    const auto settle = [&]() {
        if (std::any_of(group.begin(), group.end(), [&](const FoundResponse* r) { return lines.IsKept(r->line); })) {
            for (FoundResponse* r : group)
                r->dropped = lines.IsDeleted(r->line);
        }
        group.clear();
    };
    for (FoundResponse& r : found) {
        if (!r.HasText())
            continue;
        if (!group.empty() && (group.front()->span->lo != r.span->lo || group.front()->span->hi != r.span->hi))
            settle();
        group.push_back(&r);
    }
    settle();
}

// Where the line after the next line break (CR LF, CR or LF) at or after from begins; npos when there is none.
std::size_t NextLineStart(std::string_view text, std::size_t from)
{
    const std::size_t lineEnd = text.find_first_of("\r\n", from);
    if (lineEnd == std::string_view::npos)
        return lineEnd;
    return text.compare(lineEnd, 2, "\r\n") == 0 ? lineEnd + 2 : lineEnd + 1;
}

// The text of an answer found at start for length. A memo in a quoted reply that the mail program re-wrapped
// keeps the quote prefix at the start of its inner lines: when the reply line where the answer starts and every
// further line of the answer begin with the prefix, each further line loses it and one blank after it.
std::string AnswerText(std::string_view source, std::int32_t start, std::int32_t length, std::string_view prefix)
{
    const std::string_view answer = source.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    const std::size_t firstInner = NextLineStart(answer, 0);
    if (prefix.empty() || firstInner == std::string_view::npos)
        return std::string(answer);
    const std::size_t lastBreak =
        start == 0 ? std::string_view::npos : source.find_last_of("\r\n", static_cast<std::size_t>(start - 1));
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    if (!source.substr(lineStart).starts_with(prefix))
        return std::string(answer);
    for (std::size_t line = firstInner; line != std::string_view::npos; line = NextLineStart(answer, line)) {
        if (!answer.substr(line).starts_with(prefix))
            return std::string(answer);
    }

    std::string text;
    text.reserve(answer.size());
    std::size_t copied = 0;
    for (std::size_t line = firstInner; line != std::string_view::npos; line = NextLineStart(answer, line)) {
        text += answer.substr(copied, line - copied);
        copied = line + prefix.size();
        if (copied < answer.size() && answer[copied] == ' ')
            ++copied;
    }
    text += answer.substr(copied);
    return text;
}

// A line's bytes without the blanks at its ends.
std::pair<std::size_t, std::size_t> TrimmedLine(std::string_view text, std::size_t begin, std::size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return {begin, end};
}

// A mail program that turns an HTML reply into text shows bold as *answer*. The marks go when every line of the
// answer that holds anything carries them at both ends; a lone "*" is an answer of its own.
std::string WithoutBoldMarks(std::string text)
{
    constexpr std::size_t SHORTEST_BOLD = 3;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find_first_of("\r\n", begin);
        end = end == std::string::npos ? text.size() : end;
        const auto [first, last] = TrimmedLine(text, begin, end);
        if (first < last) {
            if (last - first < SHORTEST_BOLD || text[first] != '*' || text[last - 1] != '*')
                return text;
            lines.emplace_back(first, last);
        }
        const std::size_t next = NextLineStart(text, end);
        begin = next == std::string::npos ? text.size() : next;
    }
    // From the end, so that the earlier positions stay.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        text.erase(line->second - 1, 1);
        text.erase(line->first, 1);
    }
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A mail program that turns an HTML reply into text writes each link's target after its text, so an address
// typed as an answer comes back as li@example.net <mailto:li@example.net>. The target goes with the white space
// before it when the text before it is that address, alone or after the "<" of a written-out address.
std::string WithoutMailLinks(const std::string& text)
{
    constexpr std::string_view LINK_OPEN = "<mailto:";
    if (text.find(LINK_OPEN) == std::string::npos)
        return text;
    const auto isWhite = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::string_view previous;
    std::size_t previousEnd = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (isWhite(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isWhite(text[end]))
            ++end;
        const std::string_view word(text.data() + at, end - at);
        if (!previous.empty() && word.size() > LINK_OPEN.size() + 1 && word.starts_with(LINK_OPEN) &&
            word.back() == '>') {
            const std::string_view address = word.substr(LINK_OPEN.size(), word.size() - LINK_OPEN.size() - 1);
            if (EqualIgnoringCase(previous, address) ||
                (previous.starts_with('<') && EqualIgnoringCase(previous.substr(1), address))) {
                out.append(text, copied, previousEnd - copied);
                copied = end;
            }
        }
        previous = word;
        previousEnd = end;
        at = end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// The text stored for an answer found at start for length.
std::string FieldText(std::string_view source, std::int32_t start, std::int32_t length, std::string_view prefix)
{
    return WithoutMailLinks(WithoutBoldMarks(AnswerText(source, start, length, prefix)));
}

// The confidence and the answers of two paired lists.
void ExtractParsedFields(ParseLists& lists, const CFormInfo& form, CQNParseInfo& result)
{
    const CWordList& formList = lists.form;
    result.m_fields.SetSize(0);
    result.m_quotePrefix = lists.reply.GetQuotePrefix();
    result.m_confidence = formList.GetCount() == 0 ? 0.0 : formList.GetPairedCount() * 100.0 / formList.GetCount();
    if (result.m_confidence < MIN_CONFIDENCE)
        return;

    std::vector<FoundResponse> found;
    std::vector<bool> delimiters(static_cast<std::size_t>(formList.GetCount()), false);
    std::vector<bool> openings(static_cast<std::size_t>(formList.GetCount()), false);
    std::int32_t k = 0;
    CQNResponse* cursor = nullptr;
    CFieldDesc desc;
    while (form.GetNextField(cursor, &desc, nullptr)) {
        while (k < formList.GetCount() && formList[k].offset < cursor->m_textPos)
            ++k;
        MarkDelimiters(formList, k, *cursor, delimiters);
        if (k >= formList.GetCount())
            continue;
        const auto [opening, closing] = DelimiterEntries(formList, k, *cursor);
        if (opening >= 0)
            openings[static_cast<std::size_t>(opening)] = true;
        found.push_back(
            {desc, LineAt(formList, k, cursor->m_textPos), FindResponseSpan(lists, k), false, opening, closing});
    }
    DropDeletedOptions(found, CFormLines(formList, delimiters));

    const std::string_view source = lists.reply.GetSource();
    const CQNParsedFieldInfo* previous = nullptr;
    for (const FoundResponse& r : found) {
        if (r.dropped)
            continue;
        const std::optional<ResponseSpan> answer = r.HasText() ? r.span : AnswerBesideDelimiters(lists, r, openings);
        if (!answer)
            continue;
        const ResponseSpan& span = *answer;
        if (previous && span.start <= previous->m_start + previous->m_length)
            continue;
        auto field = std::make_unique<CQNParsedFieldInfo>();
        field->m_name = r.desc.name;
        field->m_text = FieldText(source, span.start, span.length, lists.reply.GetQuotePrefix());
        field->m_start = span.start;
        field->m_length = span.length;
        field->m_responseNumber = r.desc.responseNumber;
        field->m_questionType = r.desc.questionType;
        previous = field.get();
        result.m_fields.Add(std::move(field));
    }
}

// Where the line of the closing key's lead text begins in the text between the keys. A mail program that
// re-wraps the key's long line moves the first words of the lead to the line before; the lead's words that
// stand unrecognised at the end of the text, across line breaks and quote marks, still belong to it.
std::int32_t ClosingLeadStart(const CWordList& reply)
{
    const std::string_view prefix = reply.GetQuotePrefix();
    const auto passedOver = [&](std::int32_t j) {
        return !reply[j].HasWord() || reply.GetWord(j).empty() || reply.GetWord(j) == prefix;
    };
    std::int32_t lead = reply.GetCount() - 1;
    std::int32_t j = lead;
    // The lead's words from the last one back.
    for (std::string_view rest = REPLY_KEY_LEAD; !rest.empty();) {
        const std::size_t blank = rest.rfind(' ');
        const std::string_view word = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(0, blank);
        for (--j; j > 0 && passedOver(j); --j) {
        }
        if (j <= 0 || reply[j].IsPaired() || reply.GetWord(j) != word)
            break;
        lead = j;
    }
    for (std::int32_t b = lead - 1; b > 0; --b) {
        if (!reply[b].HasWord())
            return reply[b].offset;
    }
    return 0;
}

void ShowParsedText(RichText& view, std::string_view text, const CWordList& reply)
{
    view.Clear();
    view.AppendText(TEXT_COLOUR, std::string(text));
    for (std::int32_t i = 0; i < reply.GetCount(); ++i) {
        const WordListEntry& entry = reply[i];
        if (entry.partner > 0)
            view.SetRangeColor(entry.offset, entry.offset + entry.wordLength + 1, RECOGNISED_COLOUR);
    }
    view.SetCaret(0);
}

} // namespace

bool ParseReplyText(const CFormInfo& form, std::string_view reply, CQNParseInfo& result, RichText* view)
{
    result.Reset();

    CQNFormKey key;
    key.Locate(reply);
    std::string_view text = reply;
    std::int32_t bodyStart = 0;
    const bool betweenKeys = key.m_status == KEYS_GOOD && key.m_bodyStart >= 0 && key.m_bodyLength >= 1 &&
                             static_cast<std::size_t>(key.m_bodyStart + key.m_bodyLength) <= reply.size();
    if (betweenKeys) {
        text = reply.substr(static_cast<std::size_t>(key.m_bodyStart), static_cast<std::size_t>(key.m_bodyLength));
        bodyStart = static_cast<std::int32_t>(key.m_bodyStart);
    }

    CWordList formList;
    CWordList replyList;
    if (!formList.Build(form.m_messageText, HighBytes::BLANKS) || !replyList.Build(text, HighBytes::BLANKS)) {
        result.Reset();
        return false;
    }
    if (text.size() < MIN_TEXT_LENGTH || form.m_messageText.size() < MIN_TEXT_LENGTH ||
        replyList.GetCount() < MIN_REPLY_ENTRIES)
        return true;

    LinkWordPair(formList, 0, replyList, 0);
    LinkWordPair(formList, formList.GetCount() - 1, replyList, replyList.GetCount() - 1);
    MatchWordLists(formList, replyList);

    CWordFilter filter;
    ParseLists lists{formList, replyList, betweenKeys,
                     betweenKeys ? ClosingLeadStart(replyList) : static_cast<std::int32_t>(text.size()), filter};
    ExtractParsedFields(lists, form, result);
    if (bodyStart != 0) {
        for (CQNParsedFieldInfo* field : result.m_fields)
            field->m_start += bodyStart;
    }
    if (view)
        ShowParsedText(*view, text, replyList);
    return true;
}

bool CQNDoc::ParseReply(std::string_view reply, CQNParseInfo& result, RichText* view)
{
    return ParseReplyText(m_formInfo, reply, result, view);
}
