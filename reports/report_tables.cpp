/*
 * Binds the columns of Groups, Questions and Responses to members of three record sets, and keeps
 * a group's tally list in the Tally column as a serialised image. Tally is not among the bound
 * columns: SaveTallies and LoadTallies move it on request, for the current row, while m_total goes
 * with the other bound values.
 */
#include "reports/report_tables.h"

#include "foundation/dao_serializable.h"
#include "foundation/serialization.h"

#include <algorithm>

namespace {

constexpr const char* TALLY_COLUMN = "Tally";

} // namespace

CREPGroupRs::CREPGroupRs(CDaoDatabase* database) : CDaoRecordset(database)
{
    Bind("[ID]", m_id);
    Bind("[Text]", m_text);
    Bind("[SQL]", m_sql);
    Bind("[Dt]", m_dt);
    Bind("[Total]", m_total);
}

void CREPGroupRs::CopyFields(const CREPGroupRs& other)
{
    m_id = other.m_id;
    m_text = other.m_text;
    m_sql = other.m_sql;
    m_dt = other.m_dt;
    m_total = other.m_total;
}

// Changes the members alone; the image stored in the row stays until SaveTallies runs.
void CREPGroupRs::ClearTallies()
{
    m_total = 0;
    m_tallies.SetSize(0);
}

bool CREPGroupRs::SaveTallies()
{
    // One tally that does not fit turns the whole list down. Null entries pass, and an empty list
    // is stored as such.
    const bool fits = std::all_of(m_tallies.begin(), m_tallies.end(),
                                  [](const CREPTally* tally) { return !tally || tally->FitsImage(); });
    if (!fits) {
        SetFieldValueNull(std::string("[") + TALLY_COLUMN + "]");
        return false;
    }
    return DaoSaveObjectToField(*this, TALLY_COLUMN, m_tallies);
}

bool CREPGroupRs::LoadTallies(CKSArray<CREPTally>* tallies, bool report)
{
    CKSArray<CREPTally>& target = tallies ? *tallies : m_tallies;
    if (report)
        return DaoLoadObjectFromField(*this, TALLY_COLUMN, target);
    // The quiet way: a read that throws, a value that is no byte array and an array without bytes
    // each give false before an image is loaded.
    CVariant value;
    try {
        value = GetFieldValue(std::string("[") + TALLY_COLUMN + "]");
    } catch (const CException&) {
        return false;
    }
    const auto image = VariantToByteArray(value);
    return image && !image->empty() && LoadObjectFromBytes(*image, target, false);
}

CREPQuestionRs::CREPQuestionRs(CDaoDatabase* database) : CDaoRecordset(database)
{
    Bind("[ID]", m_id);
    Bind("[Name]", m_name);
    Bind("[Text]", m_text);
    Bind("[Type]", m_type);
    Bind("[ResponseCount]", m_responseCount);
    Bind("[ThemeID]", m_themeId);
}

CREPResponseRs::CREPResponseRs(CDaoDatabase* database) : CDaoRecordset(database)
{
    Bind("[ID]", m_id);
    Bind("[QuestionID]", m_questionId);
    Bind("[ResponseNo]", m_responseNo);
    Bind("[Text]", m_text);
    Bind("[DataName]", m_dataName);
    Bind("[Value]", m_value);
    Bind("[Valence]", m_valence);
}

void CREPResponseRs::CopyFields(const CREPResponseRs& other)
{
    m_id = other.m_id;
    m_questionId = other.m_questionId;
    m_responseNo = other.m_responseNo;
    m_text = other.m_text;
    m_dataName = other.m_dataName;
    m_value = other.m_value;
    m_upperBound = other.m_upperBound;
    m_valence = other.m_valence;
}
