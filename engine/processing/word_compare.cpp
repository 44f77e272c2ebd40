#include "engine/processing/word_compare.h"

bool LinkWordPair(CWordList& form, std::int32_t formIndex, CWordList& reply, std::int32_t replyIndex)
{
    if (formIndex < 0 || formIndex >= form.GetCount() || replyIndex < 0 || replyIndex >= reply.GetCount())
        return false;
    if (form[formIndex].IsPaired() || reply[replyIndex].IsPaired())
        return false;
    // Next to a pair on the same diagonal nothing can cross: the pairs beyond it lie beyond the form entry too,
    // since that entry has no partner. Runs are paired this way, entry after entry.
    const bool besidePair = (replyIndex > 0 && reply[replyIndex - 1].partner == formIndex - 1 && formIndex > 0) ||
                            (replyIndex + 1 < reply.GetCount() && reply[replyIndex + 1].partner == formIndex + 1);
    if (!besidePair) {
        const std::int32_t before = reply.PairedBefore(replyIndex);
        if (before >= 0 && reply[before].partner >= formIndex)
            return false;
        const std::int32_t after = reply.PairedAfter(replyIndex);
        if (after < reply.GetCount() && reply[after].partner <= formIndex)
            return false;
    }

    reply.m_entries[static_cast<std::size_t>(replyIndex)].partner = formIndex;
    reply.m_paired.Insert(replyIndex);
    ++reply.m_pairedCount;
    form.m_entries[static_cast<std::size_t>(formIndex)].partner = replyIndex;
    form.m_paired.Insert(formIndex);
    ++form.m_pairedCount;
    return true;
}

void MatchWordLists(CWordList& form, CWordList& reply)
{
    MatchLongRuns(form, reply);
    DetectQuotePrefix(form, reply);
    StripQuotePrefix(reply);
    // Stripped words now equal other occurrences of the same word.
    reply.LinkIdenticalWords();
    MatchGapWords(form, reply);
    MatchLineBreaks(form, reply);
}
