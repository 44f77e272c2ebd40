/*
 * Copies the bound values of a Groups or Responses row into plain structs, and moves a group's
 * tally list into and out of the row's Tally column.
 */
#include "reports/report_rows.h"

#include "foundation/dao_serializable.h"
#include "foundation/serialization.h"

#include <algorithm>

namespace {

constexpr const char* TALLY_COLUMN = "Tally";

} // namespace

void CReportGroup::CopyFields(const CREPGroupRs& row)
{
    m_id = row.m_id;
    m_text = row.m_text;
    m_sql = row.m_sql;
    m_dt = row.m_dt;
    m_total = row.m_total;
}

void CReportResponse::CopyFields(const CREPResponseRs& row)
{
    m_id = row.m_id;
    m_questionId = row.m_questionId;
    m_responseNo = row.m_responseNo;
    m_text = row.m_text;
    m_dataName = row.m_dataName;
    m_value = row.m_value;
    m_valence = row.m_valence;
}

bool SaveGroupTallies(CREPGroupRs& row, CKSArray<CREPTally>& tallies)
{
    // A null entry passes, and so does an empty list, which is then stored as a list and not as
    // Null.
    const bool fits = std::all_of(tallies.begin(), tallies.end(),
                                  [](const CREPTally* tally) { return !tally || tally->FitsImage(); });
    if (!fits) {
        row.SetFieldNull(&row.m_tallyImage);
        return false;
    }
    return DaoSaveObjectToField(row, TALLY_COLUMN, tallies);
}

bool LoadGroupTallies(const CREPGroupRs& row, CKSArray<CREPTally>& tallies)
{
    if (row.IsFieldNull(&row.m_tallyImage) || row.m_tallyImage.empty())
        return false;
    // Loaded into a separate list first, so that an unreadable image leaves the caller's tallies
    // as they were.
    CKSArray<CREPTally> loaded;
    if (!LoadObjectFromBytes(row.m_tallyImage, loaded, false))
        return false;
    tallies = std::move(loaded);
    return true;
}
