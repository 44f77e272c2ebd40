#include "engine/processing/word_compare.h"

#include <algorithm>
#include <vector>

namespace {

// The first pass pairs only runs this long; each further pass lowers the bar to the longest run it saw below it.
constexpr std::int32_t FIRST_THRESHOLD = 100;
// Runs of 4 entries or fewer are left to the later steps.
constexpr std::int32_t LONGEST_SKIPPED_RUN = 4;

// A reply entry whose word occurs once in the reply's range and somewhere in the form, with the form's group of it.
struct Candidate
{
    std::int32_t reply;
    std::int32_t formGroup;
};

// Reply entries whose word occurs once in the range; an occurrence exactly at `from` is allowed. Identical links do
// not change during the pass, so neither does this list, except that paired entries drop out.
std::vector<Candidate> FindCandidates(const CWordList& form, const CWordList& reply, std::int32_t from, std::int32_t to)
{
    std::vector<Candidate> candidates;
    for (std::int32_t j = from; j <= to; ++j) {
        const WordListEntry& entry = reply[j];
        if (entry.previousIdentical > from || entry.nextIdentical <= to)
            continue;
        const std::int32_t group = form.FindGroup(reply, j);
        if (group >= 0)
            candidates.push_back({j, group});
    }
    return candidates;
}

struct Run
{
    std::int32_t back;
    std::int32_t forward;
};

// Measures runs: how many entries before and after a form and reply entry of the same word are unpaired and equal
// along the same diagonal (reply index minus form index). Every word met in a run is unique to it, so consecutive
// queries on one run share it; the stretch of equal words found for one query answers the next ones on it, cut to
// the unpaired entries of the moment.
class CRunMeter
{
public:
    Run Measure(const CWordList& form, std::int32_t i, const CWordList& reply, std::int32_t j)
    {
        const std::int32_t diagonal = j - i;
        const std::int32_t low = std::max(reply.PairedBefore(j) + 1, form.PairedBefore(i) + 1 + diagonal);
        const std::int32_t high = std::min(reply.PairedAfter(j) - 1, form.PairedAfter(i) - 1 + diagonal);
        std::int32_t first = j;
        std::int32_t last = j;
        if (m_known && diagonal == m_diagonal && m_first <= j && j <= m_last) {
            // Pairs are only ever added, so the unpaired stretch is now a part of the one measured in.
            first = std::max(m_first, low);
            last = std::min(m_last, high);
        } else {
            while (first > low && reply.SameWord(first - 1, form, first - 1 - diagonal))
                --first;
            while (last < high && reply.SameWord(last + 1, form, last + 1 - diagonal))
                ++last;
            m_known = true;
            m_diagonal = diagonal;
            m_first = first;
            m_last = last;
        }
        return {j - first, last - j};
    }

private:
    bool m_known = false;
    std::int32_t m_diagonal = 0;
    std::int32_t m_first = 0;
    std::int32_t m_last = 0;
};

// The first form entry of the group at or after from, or -1.
std::int32_t FirstFrom(const CWordList& form, std::int32_t group, std::int32_t from)
{
    const auto entries = form.GetGroupEntries(group);
    const auto found = std::lower_bound(entries.begin(), entries.end(), from);
    return found == entries.end() ? -1 : *found;
}

// Pairs every run of at least the threshold through a word that occurs once in the reply range and once in the
// form range between the range ends' partners, and lowers the threshold to the longest run that was shorter.
void MatchUniqueRuns(CWordList& form, CWordList& reply, std::int32_t from, std::int32_t to,
                     std::vector<Candidate>& candidates, std::int32_t& threshold)
{
    const std::int32_t formCount = form.GetCount();
    const std::int32_t replyCount = reply.GetCount();

    std::int32_t lo = reply[from].IsPaired() ? reply[from].partner + 1 : 0;
    lo = std::min(lo, formCount - 1);
    if (form[lo].IsPaired())
        ++lo;
    std::int32_t hi = reply[to].IsPaired() ? reply[to].partner : formCount - 1;
    if (form[hi].IsPaired())
        --hi;

    std::int32_t best = 0;
    CRunMeter meter;
    std::size_t kept = 0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const Candidate candidate = candidates[c];
        const std::int32_t j = candidate.reply;
        if (reply[j].IsPaired())
            continue;
        candidates[kept++] = candidate;

        const std::int32_t i = FirstFrom(form, candidate.formGroup, lo);
        if (i < 0 || i > hi)
            continue;
        const WordListEntry& formEntry = form[i];
        if (formEntry.IsPaired() || formEntry.previousIdentical > lo || formEntry.nextIdentical <= hi)
            continue;

        const Run run = meter.Measure(form, i, reply, j);
        const std::int32_t length = run.back + run.forward + 1;
        if (length < threshold) {
            best = std::max(best, length);
            continue;
        }
        // The run must fall between the partners of the paired reply entries around it.
        const std::int32_t l = std::max(reply.PairedBefore(j), 0);
        const std::int32_t h = std::min(reply.PairedAfter(j), replyCount - 1);
        const std::int32_t lf = reply[l].IsPaired() ? reply[l].partner : 0;
        const std::int32_t hf = reply[h].IsPaired() ? reply[h].partner : formCount - 1;
        if (!(lf < i && i <= hf))
            continue;
        std::int32_t s = j;
        while (s > 0 && j - s < run.back && !reply[s - 1].IsPaired())
            --s;
        std::int32_t e = j;
        while (e < to && e - j < run.forward && !reply[e + 1].IsPaired())
            ++e;
        for (std::int32_t k = s; k <= e; ++k)
            LinkWordPair(form, i + (k - j), reply, k);
    }
    candidates.resize(kept);
    threshold = best;
}

} // namespace

void MatchLongRuns(CWordList& form, CWordList& reply)
{
    if (form.GetCount() < 2 || reply.GetCount() < 2)
        return;
    reply.LinkIdenticalWords();
    const std::int32_t from = 0;
    const std::int32_t to = reply.GetCount() - 1;
    std::vector<Candidate> candidates = FindCandidates(form, reply, from, to);
    std::int32_t threshold = FIRST_THRESHOLD;
    std::int32_t remembered = 0;
    do {
        remembered = threshold;
        MatchUniqueRuns(form, reply, from, to, candidates, threshold);
    } while (threshold < remembered && threshold > LONGEST_SKIPPED_RUN);
}
