#pragma once
// The counts of one question within one report group: how many rows of the group answered it validly,
// invalidly or not at all, a count per response, and the mean and deviation of numeric answers. A group
// keeps one per question in its Tally column, so that a report need not count again while the group's rows
// are unchanged.
//
// In memory the counts do not wrap; the stored image keeps 16-bit counts, so a tally whose counts exceed
// that cannot be stored (FitsImage), and its group is then simply counted anew by every report.

#include "platform/core/archive.h"

#include <cstdint>
#include <vector>

class CREPTally : public CObject
{
    QN_DECLARE_SERIAL(CREPTally)

public:
    CREPTally() { Reset(); }
    CREPTally(int responseCount, std::int32_t total, bool multiple, std::int32_t questionId);

    void Reset();
    // Adds n to the count of the response numbered from 1; a number outside the responses is ignored.
    void AddCount(int responseNumber, std::int64_t n);
    // The count of the response at index (from 0); 0 outside.
    std::int64_t GetCount(int index) const;
    int GetResponseCount() const { return static_cast<int>(m_counts.size()); }
    // Whether every count fits the stored image's 16-bit words.
    bool FitsImage() const;

    // Throws CArchiveException when storing a count that does not fit; callers check FitsImage first.
    void Serialize(CArchive& archive) override;

    std::int32_t m_questionId = -1;
    std::int32_t m_blank = 0;
    std::int32_t m_valid = 0;
    std::int32_t m_invalid = 0;
    std::int32_t m_total = 0;
    bool m_multiple = false;
    double m_mean = 0;
    double m_deviation = 0;

private:
    std::vector<std::int64_t> m_counts;
};
