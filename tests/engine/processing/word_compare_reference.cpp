/*
 * Pairs the words of a reply with those of a form by plain scans over two lists of entries, the
 * yardstick the engine is tested against. Build cuts a text into words and line breaks between two
 * edge entries, and LinkWordPair alone sets partners, refusing any pair that would cross another.
 * The passes run from certain to less certain: long unique runs, the quote prefix, words in the
 * gaps, then line breaks, each working on what is still unpaired. The caller pairs the edge
 * entries beforehand, and the next and previous chains must be rebuilt whenever words change.
 */
#include "word_compare_reference.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace reference {

namespace {

// Larger than any index, so tests such as next <= to fail at the end of a chain without a special
// case.
constexpr int NONE = 0x7FFFFFFF;

// Two entries without a word count as the same, so line breaks match each other and the edges, and
// a run can extend across lines.
bool SameWord(const Entry& a, const Entry& b)
{
    if (!a.word || !b.word)
        return !a.word && !b.word;
    return std::strcmp(a.word, b.word) == 0;
}

bool IsBlank(unsigned char byte, bool high)
{
    return byte <= 0x20 || (high && byte >= 0x80);
}

struct Gap
{
    int start;
    int end;
    // The stretch of the other list between the partners of the gap's two neighbours, both ends
    // included, or -1 on a side where the gap touches the end of its list.
    int otherFrom;
    int otherTo;
    bool found;
};

// Widens from the unpaired entry i to its paired neighbours. If entries 4 and 8 are paired with 10
// and 13, i = 6 gives start 5, end 7, otherFrom 11 and otherTo 12. Adjacent partners give
// otherFrom one above otherTo: found, but empty.
Gap FindGapBounds(const List& list, int i)
{
    Gap gap;
    gap.start = i;
    while (gap.start > 0 && list.entries[gap.start - 1].partner < 0)
        --gap.start;
    gap.end = i;
    while (gap.end < list.Count() - 1 && list.entries[gap.end + 1].partner < 0)
        ++gap.end;
    gap.otherFrom = gap.start == 0 ? -1 : list.entries[gap.start - 1].partner + 1;
    gap.otherTo = gap.end == list.Count() - 1 ? -1 : list.entries[gap.end + 1].partner - 1;
    gap.found = gap.otherFrom >= 0 && gap.otherTo >= 0;
    return gap;
}

// Counts paired entries as well as unpaired ones, with both bounds included.
int CountWordInRange(const List& list, int from, int to, const Entry& word)
{
    int count = 0;
    for (int k = from; k <= to && k < list.Count(); ++k)
        count += SameWord(list.entries[k], word) ? 1 : 0;
    return count;
}

int FindWordInRange(const List& list, int from, int to, const Entry& word)
{
    for (int k = from; k <= to && k < list.Count(); ++k)
        if (SameWord(list.entries[k], word))
            return k;
    return -1;
}

// Counts equal, unpaired neighbours on each side of the pair i, j without linking anything. For "a
// b c d" against "x b c d" at c, between paired edges, back is 1, forward is 1 and the length 3.
int GetRunLength(const List& form, int i, const List& reply, int j, int& back, int& forward)
{
    back = forward = 0;
    if (!SameWord(form.entries[i], reply.entries[j]))
        return 0;
    for (int c = 1; j - c >= 0 && i - c >= 0; ++c) {
        const Entry& r = reply.entries[j - c];
        const Entry& f = form.entries[i - c];
        if (r.partner >= 0 || f.partner >= 0 || !SameWord(r, f))
            break;
        ++back;
    }
    for (int c = 1; j + c < reply.Count() && i + c < form.Count(); ++c) {
        const Entry& r = reply.entries[j + c];
        const Entry& f = form.entries[i + c];
        if (r.partner >= 0 || f.partner >= 0 || !SameWord(r, f))
            break;
        ++forward;
    }
    return back + forward + 1;
}

// Links runs around words that occur once in the range on both sides, if they reach the threshold.
// On return, threshold holds the longest run that fell short, or 0 if there was none.
int MatchUniqueRuns(List& form, List& reply, int from, int to, int& threshold)
{
    const int nf = form.Count();
    const int nr = reply.Count();
    if (from < 0)
        from = 0;
    if (to < 0 || to >= nr)
        to = nr - 1;
    // Takes the form's range from the partners of the reply's range. With paired edges and 10 form
    // entries, lo becomes 1, and hi starts at 9 and steps back to 8.
    int lo = reply.entries[from].partner >= 0 ? reply.entries[from].partner + 1 : 0;
    if (lo > nf - 1)
        lo = nf - 1;
    if (form.entries[lo].partner >= 0)
        ++lo;
    int hi = reply.entries[to].partner >= 0 ? reply.entries[to].partner : nf - 1;
    if (form.entries[hi].partner >= 0)
        --hi;
    int best = 0;
    int asked = 0;
    for (int j = from; j <= to; ++j) {
        const Entry& r = reply.entries[j];
        // A second copy inside the range rules the word out. In the call from MatchLongRuns a line
        // break cannot start a run either, as the last edge entry has no word and lies in the
        // range.
        if (r.partner >= 0 || r.previous > from || r.next <= to)
            continue;
        int i = -1;
        for (int x = lo; x <= hi; ++x)
            if (SameWord(form.entries[x], r)) {
                i = x;
                break;
            }
        if (i < 0)
            continue;
        const Entry& f = form.entries[i];
        if (f.partner >= 0 || f.previous > lo || f.next <= hi)
            continue;
        int back = 0;
        int forward = 0;
        const int length = GetRunLength(form, i, reply, j, back, forward);
        if (length >= threshold) {
            // Finds the nearest paired reply entries around j. The form position must fall between
            // their partners, or the whole run would cross existing pairs.
            int l = j;
            while (l > 0 && reply.entries[l].partner < 0)
                --l;
            int h = j;
            while (h < nr - 1 && reply.entries[h].partner < 0)
                ++h;
            const int lf = reply.entries[l].partner >= 0 ? reply.entries[l].partner : 0;
            const int hf = reply.entries[h].partner >= 0 ? reply.entries[h].partner : nf - 1;
            if (lf < i && i <= hf) {
                int s = j;
                while (s > 0 && j - s < back && reply.entries[s - 1].partner < 0)
                    --s;
                int e = j;
                while (e < to && e - j < forward && reply.entries[e + 1].partner < 0)
                    ++e;
                // The offset k - j is the same on both sides, which keeps the run aligned. The
                // counter counts requests, including those LinkWordPair turns down.
                for (int k = s; k <= e; ++k) {
                    LinkWordPair(form, i + (k - j), reply, k);
                    ++asked;
                }
            }
        } else {
            best = std::max(best, length);
        }
    }
    threshold = best;
    return asked;
}

// Links one pair and then spreads to equal neighbours, line breaks included, until a word differs
// or LinkWordPair refuses. If the form entry is paired already, usually by an earlier spread, only
// the neighbours are tried.
int LinkAndExtend(List& form, int f, List& reply, int r)
{
    int made = 0;
    if (form.entries[f].partner < 0) {
        if (!LinkWordPair(form, f, reply, r))
            return 0;
        ++made;
    }
    for (int c = 1; f - c >= 0 && r - c >= 0 && SameWord(form.entries[f - c], reply.entries[r - c]) &&
                    LinkWordPair(form, f - c, reply, r - c);
         ++c)
        ++made;
    for (int c = 1; f + c < form.Count() && r + c < reply.Count() &&
                    SameWord(form.entries[f + c], reply.entries[r + c]) && LinkWordPair(form, f + c, reply, r + c);
         ++c)
        ++made;
    return made;
}

} // namespace

void Build(List& list, std::string_view source, bool high)
{
    list = List{};
    list.source = std::string(source);
    list.copy.assign(list.source.begin(), list.source.end());
    // The closing zeros end a word that runs up to the end of the source. Entries point into this
    // buffer, so it must not be resized once the first word is stored.
    list.copy.push_back(0);
    list.copy.push_back(0);
    const int length = static_cast<int>(list.source.size());
    list.entries.push_back(Entry{nullptr, 0, NONE, -1, -1, 0});
    char* p = list.copy.data();
    int i = 0;
    while (i < length) {
        while (i < length && IsBlank(static_cast<unsigned char>(p[i]), high)) {
            // The first byte of each blank or break is overwritten with zero only after it has
            // been examined, which ends the word before it in place.
            const int remembered = i;
            if (p[i] == '\r' || p[i] == '\n') {
                ++i;
                if (i < length && p[i] == '\n')
                    ++i;
                list.entries.push_back(Entry{nullptr, list.lineCount, NONE, -1, -1, i});
                ++list.lineCount;
            } else {
                ++i;
            }
            p[remembered] = 0;
        }
        if (i < length) {
            list.entries.push_back(Entry{p + i, list.lineCount, NONE, -1, -1, i});
            while (i < length && !IsBlank(static_cast<unsigned char>(p[i]), high))
                ++i;
        }
    }
    list.entries.push_back(Entry{nullptr, list.lineCount, NONE, -1, -1, length});
    LinkIdenticalWords(list);
}

// Chains each entry to the nearest later equal one, which also makes previous the nearest earlier
// one. Entries without a word form one chain from edge to edge, and later passes walk it from line
// to line.
void LinkIdenticalWords(List& list)
{
    for (Entry& e : list.entries) {
        e.next = NONE;
        e.previous = -1;
    }
    for (int i = 0; i < list.Count(); ++i)
        for (int j = i + 1; j < list.Count(); ++j)
            if (SameWord(list.entries[i], list.entries[j])) {
                list.entries[i].next = j;
                list.entries[j].previous = i;
                break;
            }
}

bool LinkWordPair(List& form, int a, List& reply, int b)
{
    if (a < 0 || a >= form.Count() || b < 0 || b >= reply.Count())
        return false;
    if (reply.entries[b].partner >= 0 || form.entries[a].partner >= 0)
        return false;
    // Pairs rise in both lists, so checking the nearest paired reply entries is enough. If entry 3
    // is paired with 7 and entry 8 with 12, entry 5 accepts only 8 to 11.
    int before = b;
    while (before >= 0 && reply.entries[before].partner < 0)
        --before;
    int after = b;
    while (after < reply.Count() && reply.entries[after].partner < 0)
        ++after;
    if (before >= 0 && reply.entries[before].partner >= a)
        return false;
    if (after < reply.Count() && reply.entries[after].partner <= a)
        return false;
    reply.entries[b].partner = a;
    form.entries[a].partner = b;
    ++reply.pairedCount;
    ++form.pairedCount;
    return true;
}

void MatchLongRuns(List& form, List& reply)
{
    LinkIdenticalWords(reply);
    int threshold = 100;
    int remembered = 0;
    // Each round links at the length the last one just missed: if 37 is the longest run under 100,
    // the next threshold is 37. The value always falls, because only shorter runs feed it, and
    // runs of four or fewer are left to later passes.
    do {
        remembered = threshold;
        MatchUniqueRuns(form, reply, 0, reply.Count() - 1, threshold);
    } while (threshold < remembered && threshold > 4);
}

void DetectQuotePrefix(List& form, List& reply)
{
    reply.prefix.assign(1, '>');
    std::vector<std::pair<std::string, int>> candidates;
    for (int i = 1; i <= reply.Count() - 3; ++i) {
        const Entry& r = reply.entries[i];
        // A candidate is an unpaired word that opens a line and stands directly before a paired
        // entry.
        if (!r.word || r.partner >= 0 || reply.entries[i - 1].word || reply.entries[i + 1].partner < 0)
            continue;
        const int m = reply.entries[i + 1].partner;
        std::string candidate = r.word;
        // Separates a mark fused to a word: for ">the" before an entry whose form neighbour is
        // "the", the candidate is ">". If the word itself starts with the form's word, nothing is
        // left and it is dropped.
        if (m >= 1 && form.entries[m - 1].word) {
            const char* found = std::strstr(r.word, form.entries[m - 1].word);
            if (found)
                candidate = std::string(r.word, found);
        }
        if (candidate.empty() || candidate.size() > 4)
            continue;
        auto known =
            std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) { return c.first == candidate; });
        if (known == candidates.end())
            candidates.emplace_back(candidate, 1);
        else
            ++known->second;
    }
    if (candidates.empty())
        return;
    // A stable sort leaves equal counts in order of first appearance, so a tie has a fixed winner.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const int half = form.lineCount / 2;
    const int first = candidates[0].second;
    // With 10 form lines, a candidate seen 8 times wins, since 8 is above 5, provided the
    // runner-up was seen fewer than 4 times.
    if ((candidates.size() == 1 && first > half) ||
        (first > half && candidates.size() > 1 && candidates[1].second < first / 2))
        reply.prefix = candidates[0].first;
    if (reply.prefix != ">")
        return;

    // Another mark than ">", when it starts most lines of the recognised part of the reply.
    const std::string& mark = candidates[0].first;
    // Letters, digits and high bytes suggest an ordinary word at the start of the line, so such a
    // mark leaves the default in place.
    for (const char c : mark) {
        if (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)))
            return;
    }
    if (mark[0] == '>' || (candidates.size() > 1 && candidates[1].second >= first / 2))
        return;
    int firstLine = -1;
    int lastLine = -1;
    for (const Entry& e : reply.entries) {
        if (e.word && e.partner >= 0) {
            if (firstLine < 0)
                firstLine = e.line;
            lastLine = e.line;
        }
    }
    int lines = 0;
    int marked = 0;
    // Looks at the first word of each line between the first and last paired words; lines without
    // words do not count. With no paired word at all the loop does not run, and 0 > 0 keeps the
    // default.
    for (int line = firstLine; firstLine >= 0 && line <= lastLine; ++line) {
        for (const Entry& e : reply.entries) {
            if (e.word && e.line == line) {
                ++lines;
                if (std::string_view(e.word).starts_with(mark))
                    ++marked;
                break;
            }
        }
    }
    if (marked * 2 > lines)
        reply.prefix = mark;
}

void StripQuotePrefix(List& reply)
{
    if (reply.prefix.empty())
        return;
    int b = 0;
    while (b < reply.Count() && reply.entries[b].word)
        ++b;
    // Starts at the left edge, so the first line is covered too, and follows the chain until NONE
    // ends the loop. Only the word pointer moves on: the offset stays, and a word equal to the
    // prefix becomes an empty one.
    for (; b >= 0 && b < reply.Count() - 1; b = reply.entries[b].next) {
        Entry& first = reply.entries[b + 1];
        if (first.word && first.partner <= 0 &&
            std::strncmp(first.word, reply.prefix.c_str(), reply.prefix.size()) == 0)
            first.word += reply.prefix.size();
    }
}

void MatchGapWords(List& form, List& reply)
{
    int i = 0;
    while (i < reply.Count()) {
        if (reply.entries[i].partner >= 0) {
            ++i;
            continue;
        }
        const Gap gap = FindGapBounds(reply, i);
        if (gap.found && gap.otherFrom <= gap.otherTo && gap.start <= gap.end) {
            for (int k = gap.start; k <= gap.end; ++k) {
                const Entry word = reply.entries[k];
                if (!word.word || word.partner >= 0)
                    continue;
                // A word is linked only if both sides of the gap hold it equally often, so the
                // first goes with the first and the second with the second. Two against three is
                // ambiguous and stays open.
                const int inReply = CountWordInRange(reply, gap.start, gap.end, word);
                const int inForm = CountWordInRange(form, gap.otherFrom, gap.otherTo, word);
                if (inReply != inForm || inReply == 0)
                    continue;
                int f = FindWordInRange(form, gap.otherFrom, gap.otherTo, word);
                int r = FindWordInRange(reply, gap.start, gap.end, word);
                while (f <= gap.otherTo && r <= gap.end && f >= 0 && r >= 0) {
                    LinkAndExtend(form, f, reply, r);
                    // The chains run on past the gap, so the loop condition has to stop at its
                    // bounds, which also catches NONE.
                    f = form.entries[f].next;
                    r = reply.entries[r].next;
                }
            }
        }
        i = gap.end + 1;
    }
}

void MatchLineBreaks(List& form, List& reply)
{
    // Starts at the last break before the right edge and goes back through the previous links to
    // entry 0, so b + 1 is always a valid index.
    int b = reply.Count() - 2;
    while (b > 0 && reply.entries[b].word)
        --b;
    if (b <= 0)
        return;
    for (; b >= 0; b = reply.entries[b].previous) {
        const Entry& first = reply.entries[b + 1];
        if (first.word && first.partner < 0) {
            const Gap gap = FindGapBounds(reply, b + 1);
            if (gap.found) {
                for (int f = gap.otherFrom; f <= gap.otherTo; ++f) {
                    // The first word of a reply line is paired only with an equal word that also
                    // starts a line of the form within the gap.
                    if ((f == 0 || !form.entries[f - 1].word) && SameWord(form.entries[f], first)) {
                        LinkWordPair(form, f, reply, b + 1);
                        break;
                    }
                }
            }
        }
        // A break is paired through what follows it: if the next entry's partner has a break
        // before it in the form, the two breaks belong together. The bound keeps b + 2 inside the
        // list.
        if (reply.entries[b].partner < 0 && b < reply.Count() - 2) {
            const Entry& next = reply.entries[b + 1];
            if (next.partner >= 0 && next.partner >= 1 && !form.entries[next.partner - 1].word) {
                LinkWordPair(form, next.partner - 1, reply, b);
            } else if (next.word && reply.prefix == next.word && reply.entries[b + 2].partner >= 0) {
                // When the line opens with the prefix as a word of its own, the entry after it is
                // used to find the form's break.
                const int m = reply.entries[b + 2].partner;
                if (m >= 1 && !form.entries[m - 1].word)
                    LinkWordPair(form, m - 1, reply, b);
            }
        }
    }
}

// Expects the edge entries to be paired already. Relinking has to come between stripping and
// MatchGapWords, which follows the next links of the shortened words.
void MatchWordLists(List& form, List& reply)
{
    MatchLongRuns(form, reply);
    DetectQuotePrefix(form, reply);
    StripQuotePrefix(reply);
    LinkIdenticalWords(reply);
    MatchGapWords(form, reply);
    MatchLineBreaks(form, reply);
}

} // namespace reference
