#include "engine/processing/word_compare.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

// Mail programs quote with ">" unless most quoted lines show another mark.
constexpr std::string_view DEFAULT_PREFIX = ">";
// Longer marks in front of a line's first word are taken for text, not quoting.
constexpr std::size_t LONGEST_PREFIX = 4;

// The mark in front of a reply word that begins a line: what stands before the first occurrence of the form word
// that precedes the next word's partner, or the whole word when that form word does not occur in it.
std::string_view PrefixCandidate(std::string_view word, std::string_view formWord)
{
    if (word.size() <= LONGEST_PREFIX) {
        const std::size_t position = word.find(formWord);
        return position == std::string_view::npos ? word : word.substr(0, position);
    }
    // A longer word gives a short enough mark only when the form word starts within its first few bytes; any
    // other answer is too long and is dropped, so the search stops there.
    for (std::size_t position = 0; position <= LONGEST_PREFIX; ++position) {
        if (word.compare(position, formWord.size(), formWord) == 0)
            return word.substr(0, position);
    }
    return word;
}

// Quote marks are punctuation; a candidate with a letter, a digit or an accented byte is the start of an answer.
// One that begins with ">" is the default mark quoted again.
bool IsQuoteMark(std::string_view candidate)
{
    if (candidate.starts_with(DEFAULT_PREFIX))
        return false;
    return std::none_of(candidate.begin(), candidate.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Whether most lines of the part of the reply where the form's text was recognised begin with the mark. Only
// recognised lines vote while the form's words are counted; in a quoted reply most lines break the long runs at
// their marks, so few of them are recognised and the mark would lose against the form's line count.
bool StartsMostRecognisedLines(const CWordList& reply, std::string_view mark)
{
    const auto pairedWord = [&](std::int32_t i) { return reply[i].HasWord() && reply[i].IsPaired(); };
    std::int32_t first = 0;
    while (first < reply.GetCount() && !pairedWord(first))
        ++first;
    if (first == reply.GetCount())
        return false;
    std::int32_t last = reply.GetCount() - 1;
    while (!pairedWord(last))
        --last;
    const std::int32_t firstLine = reply[first].line;
    const std::int32_t lastLine = reply[last].line;
    while (first > 0 && reply[first - 1].line == firstLine)
        --first;

    std::int32_t lines = 0;
    std::int32_t marked = 0;
    std::int32_t counted = -1;
    for (std::int32_t i = first; i < reply.GetCount() && reply[i].line <= lastLine; ++i) {
        if (!reply[i].HasWord() || reply[i].line == counted)
            continue;
        counted = reply[i].line;
        ++lines;
        if (reply.GetWord(i).starts_with(mark))
            ++marked;
    }
    return marked * 2 > lines;
}

} // namespace

void DetectQuotePrefix(const CWordList& form, CWordList& reply)
{
    reply.m_quotePrefix = DEFAULT_PREFIX;
    std::unordered_map<std::string_view, std::int32_t> counts;
    for (std::int32_t i = 1; i <= reply.GetCount() - 3; ++i) {
        const WordListEntry& entry = reply[i];
        const WordListEntry& next = reply[i + 1];
        if (!entry.HasWord() || entry.IsPaired() || reply[i - 1].HasWord() || !next.IsPaired())
            continue;
        const std::int32_t m = next.partner;
        const std::string_view word = reply.GetWord(i);
        const std::string_view candidate =
            m >= 1 && form[m - 1].HasWord() ? PrefixCandidate(word, form.GetWord(m - 1)) : word;
        if (!candidate.empty() && candidate.size() <= LONGEST_PREFIX)
            ++counts[candidate];
    }
    if (counts.empty())
        return;

    // The two highest counts; which of equal counts comes first does not change the outcome.
    const std::pair<const std::string_view, std::int32_t>* first = nullptr;
    std::int32_t second = 0;
    for (const auto& candidate : counts) {
        if (!first || candidate.second > first->second) {
            if (first)
                second = first->second;
            first = &candidate;
        } else if (candidate.second > second) {
            second = candidate.second;
        }
    }
    const bool clearLead = counts.size() == 1 || second < first->second / 2;
    const std::int32_t half = form.GetLineCount() / 2;
    if (first->second > half && clearLead)
        reply.m_quotePrefix = first->first;
    else if (clearLead && IsQuoteMark(first->first) && StartsMostRecognisedLines(reply, first->first))
        reply.m_quotePrefix = first->first;
}

void StripQuotePrefix(CWordList& reply)
{
    const std::string_view prefix = reply.m_quotePrefix;
    if (prefix.empty() || reply.GetCount() < 2)
        return;
    const std::int32_t last = reply.GetCount() - 1;
    // The leading end entry and every line break, each followed by the first entry of a line.
    for (std::int32_t b = 0; b >= 0 && b < last; b = reply[b].nextIdentical) {
        const WordListEntry& first = reply[b + 1];
        if (first.HasWord() && first.partner <= 0 && reply.GetWord(b + 1).starts_with(prefix))
            reply.ShortenWord(b + 1, static_cast<std::int32_t>(prefix.size()));
    }
}
