#include "engine/processing/word_compare.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The run of unpaired entries around an entry, and the form range between the partners of its paired neighbours.
struct GapBounds
{
    std::int32_t gapStart;
    std::int32_t gapEnd;
    std::int32_t formFrom;
    std::int32_t formTo;
    // Both neighbours are paired, so the form range is known.
    bool bounded;
};

GapBounds FindGapBounds(const CWordList& reply, std::int32_t index)
{
    GapBounds bounds;
    bounds.gapStart = reply.PairedBefore(index) + 1;
    bounds.gapEnd = std::min(reply.PairedAfter(index), reply.GetCount()) - 1;
    bounds.formFrom = bounds.gapStart == 0 ? -1 : reply[bounds.gapStart - 1].partner + 1;
    bounds.formTo = bounds.gapEnd == reply.GetCount() - 1 ? -1 : reply[bounds.gapEnd + 1].partner - 1;
    bounds.bounded = bounds.formFrom >= 0 && bounds.formTo >= 0;
    return bounds;
}

// The part of a group's entries (in text order) that lies from `from` to `to`.
std::span<const std::int32_t> EntriesWithin(std::span<const std::int32_t> entries, std::int32_t from, std::int32_t to)
{
    const auto first = std::lower_bound(entries.begin(), entries.end(), from);
    const auto last = std::upper_bound(first, entries.end(), to);
    return {first, last};
}

// Pairs, gap by gap, the words that occur as often in the gap as in its form range: the n-th occurrence in the
// form with the n-th in the reply, each pair extended over equal neighbours. A walk begins at the word's first
// occurrence in the gap, paired already or not, so that rows which repeat the same words keep their own marks.
//
// Every unpaired word met in the gap walks over all its occurrences, but only the first walk of a word can pair
// anything. A step whose pair or extension was tried stopped at a word that differs, at an entry that is paired, or
// at a pair that would cross; none of that is ever undone. A step that was refused because its pair would cross, or
// because its reply entry was paired, leaves its form entry free; should that entry be paired later, it is paired
// on the far side of the same obstacle, which then blocks the extension on both sides.
class CGapWordMatcher
{
public:
    CGapWordMatcher(CWordList& form, CWordList& reply)
        : m_form(form), m_reply(reply), m_walked(static_cast<std::size_t>(reply.GetGroupCount()), false)
    {
    }

    void MatchGaps()
    {
        const std::int32_t count = m_reply.GetCount();
        for (std::int32_t index = 0; index < count;) {
            if (m_reply[index].IsPaired()) {
                ++index;
                continue;
            }
            const GapBounds bounds = FindGapBounds(m_reply, index);
            if (bounds.bounded && bounds.formFrom <= bounds.formTo && bounds.gapStart <= bounds.gapEnd)
                MatchGap(bounds);
            index = bounds.gapEnd + 1;
        }
    }

private:
    void MatchGap(const GapBounds& bounds)
    {
        for (std::int32_t k = bounds.gapStart; k <= bounds.gapEnd; ++k) {
            if (!m_reply[k].HasWord() || m_reply[k].IsPaired())
                continue;
            const std::int32_t group = m_reply.GetGroup(k);
            if (m_walked[static_cast<std::size_t>(group)])
                continue;
            m_walked[static_cast<std::size_t>(group)] = true;
            m_groupsWalked.push_back(group);
            Walk(bounds, k);
        }
        for (const std::int32_t group : m_groupsWalked)
            m_walked[static_cast<std::size_t>(group)] = false;
        m_groupsWalked.clear();
    }

    void Walk(const GapBounds& bounds, std::int32_t k)
    {
        const auto replyEntries =
            EntriesWithin(m_reply.GetGroupEntries(m_reply.GetGroup(k)), bounds.gapStart, bounds.gapEnd);
        const std::int32_t formGroup = m_form.FindGroup(m_reply, k);
        if (formGroup < 0)
            return;
        const auto formEntries = EntriesWithin(m_form.GetGroupEntries(formGroup), bounds.formFrom, bounds.formTo);
        if (formEntries.size() != replyEntries.size())
            return;
        for (std::size_t step = 0; step < formEntries.size(); ++step)
            LinkAndExtend(formEntries[step], replyEntries[step]);
    }

    void LinkAndExtend(std::int32_t f, std::int32_t r)
    {
        // A form entry paired already makes no pair here, but its neighbours may still pair.
        if (!m_form[f].IsPaired() && !LinkWordPair(m_form, f, m_reply, r))
            return;
        for (std::int32_t c = 1; f - c >= 0 && r - c >= 0 && m_form.SameWord(f - c, m_reply, r - c) &&
                                 LinkWordPair(m_form, f - c, m_reply, r - c);
             ++c) {
        }
        for (std::int32_t c = 1; f + c < m_form.GetCount() && r + c < m_reply.GetCount() &&
                                 m_form.SameWord(f + c, m_reply, r + c) && LinkWordPair(m_form, f + c, m_reply, r + c);
             ++c) {
        }
    }

    CWordList& m_form;
    CWordList& m_reply;
    // Per reply group, whether it walked in the current gap.
    std::vector<bool> m_walked;
    std::vector<std::int32_t> m_groupsWalked;
};

// Per form group, its entries that begin a line.
class CLineStarts
{
public:
    explicit CLineStarts(const CWordList& form) : m_begin(static_cast<std::size_t>(form.GetGroupCount()) + 1, 0)
    {
        for (std::int32_t group = 0; group < form.GetGroupCount(); ++group) {
            for (const std::int32_t f : form.GetGroupEntries(group)) {
                if (f == 0 || !form[f - 1].HasWord())
                    m_entries.push_back(f);
            }
            m_begin[static_cast<std::size_t>(group) + 1] = static_cast<std::int32_t>(m_entries.size());
        }
    }

    // The first entry of the group from `from` to `to` that begins a line, or -1.
    std::int32_t First(std::int32_t group, std::int32_t from, std::int32_t to) const
    {
        const auto begin = m_entries.begin() + m_begin[static_cast<std::size_t>(group)];
        const auto end = m_entries.begin() + m_begin[static_cast<std::size_t>(group) + 1];
        const auto found = std::lower_bound(begin, end, from);
        return found != end && *found <= to ? *found : -1;
    }

private:
    std::vector<std::int32_t> m_begin;
    std::vector<std::int32_t> m_entries;
};

// Pairs the line break before reply entry b when the form has a line break before the partner of `next`.
void LinkBreakBefore(CWordList& form, CWordList& reply, std::int32_t b, std::int32_t next)
{
    const std::int32_t m = reply[next].partner;
    if (m >= 1 && !form[m - 1].HasWord())
        LinkWordPair(form, m - 1, reply, b);
}

} // namespace

void MatchGapWords(CWordList& form, CWordList& reply)
{
    if (form.GetCount() < 2 || reply.GetCount() < 2)
        return;
    CGapWordMatcher(form, reply).MatchGaps();
}

void MatchLineBreaks(CWordList& form, CWordList& reply)
{
    const std::int32_t count = reply.GetCount();
    if (form.GetCount() < 2 || count < 2)
        return;
    std::int32_t b = count - 2;
    while (b > 0 && reply[b].HasWord())
        --b;
    if (b <= 0)
        return;

    const CLineStarts lineStarts(form);
    for (; b >= 0; b = reply[b].previousIdentical) {
        const std::int32_t first = b + 1;
        // A reply line that begins with the word of a form line's beginning, in the same gap.
        if (reply[first].HasWord() && !reply[first].IsPaired()) {
            const GapBounds bounds = FindGapBounds(reply, first);
            const std::int32_t group = bounds.bounded ? form.FindGroup(reply, first) : -1;
            if (group >= 0) {
                const std::int32_t f = lineStarts.First(group, bounds.formFrom, bounds.formTo);
                if (f >= 0)
                    LinkWordPair(form, f, reply, first);
            }
        }
        // The break before a line whose first word, or whose word after a lone quote prefix, begins a form line.
        if (!reply[b].IsPaired() && b < count - 2) {
            const WordListEntry& next = reply[first];
            if (next.IsPaired() && next.partner >= 1 && !form[next.partner - 1].HasWord())
                LinkBreakBefore(form, reply, b, first);
            else if (next.HasWord() && reply.GetWord(first) == reply.GetQuotePrefix() && reply[first + 1].IsPaired())
                LinkBreakBefore(form, reply, b, first + 1);
        }
    }
}
