#include "engine/processing/word_compare.h"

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
    const std::int32_t half = form.GetLineCount() / 2;
    if (first->second > half && (counts.size() == 1 || second < first->second / 2))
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
