/*
 * Keeps one 64-bit count per response of a question and moves the tally to and from an archive.
 * Adding takes response numbers from 1, reading takes indexes from 0, and both tolerate a position
 * outside the responses. Storing narrows the counts to 16 bits, so it first tests that they fit;
 * loading widens them again.
 */
#include "reports/rep_tally.h"

#include "foundation/serialization.h"

#include <algorithm>
#include <limits>

QN_IMPLEMENT_SERIAL(CREPTally, 1, false)

namespace {

constexpr std::uint16_t TALLY_SCHEMA = 0;
constexpr std::int64_t MAX_STORED_COUNT = std::numeric_limits<std::uint16_t>::max();

} // namespace

CREPTally::CREPTally(int responseCount, std::int32_t total, bool multiple, std::int32_t questionId)
{
    Reset();
    m_total = total;
    m_multiple = multiple;
    m_questionId = questionId;
    m_counts.assign(static_cast<std::size_t>(std::max(responseCount, 0)), 0);
}

// Leaves m_counts as it is, so the number of responses and their counts outlast a reset.
void CREPTally::Reset()
{
    m_blank = m_valid = m_invalid = m_total = 0;
    m_mean = m_deviation = 0;
    m_questionId = -1;
    m_multiple = false;
}

void CREPTally::AddCount(int responseNumber, std::int64_t n)
{
    // With 4 responses, number 1 goes to element 0 and number 4 to element 3, while 0 and 5 are
    // dropped.
    if (responseNumber >= 1 && responseNumber <= GetResponseCount())
        m_counts[static_cast<std::size_t>(responseNumber - 1)] += n;
}

std::int64_t CREPTally::GetCount(int index) const
{
    return index >= 0 && index < GetResponseCount() ? m_counts[static_cast<std::size_t>(index)] : 0;
}

bool CREPTally::FitsImage() const
{
    return std::all_of(m_counts.begin(), m_counts.end(),
                       [](std::int64_t count) { return count >= 0 && count <= MAX_STORED_COUNT; });
}

void CREPTally::Serialize(CArchive& archive)
{
    std::uint16_t schema = TALLY_SCHEMA;
    SerializeSchemaVersion(TALLY_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        // Tested ahead of the cast below, which would turn 65536 into 0.
        if (!FitsImage())
            archive.Fail(CArchiveException::GENERIC);
        archive << m_questionId << static_cast<std::int32_t>(m_multiple ? 1 : 0) << m_blank << m_valid << m_invalid
                << m_total << m_mean << m_deviation;
        archive.WriteCount(m_counts.size());
        for (std::int64_t count : m_counts)
            archive << static_cast<std::uint16_t>(count);
        return;
    }
    std::int32_t multiple = 0;
    // The fields must be read in the order in which the storing branch writes them.
    archive >> m_questionId >> multiple >> m_blank >> m_valid >> m_invalid >> m_total >> m_mean >> m_deviation;
    m_multiple = multiple != 0;
    const std::size_t count = archive.ReadCount(2);
    m_counts.assign(count, 0);
    for (std::int64_t& value : m_counts) {
        std::uint16_t word = 0;
        archive >> word;
        value = word;
    }
}
