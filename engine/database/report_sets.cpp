/*
 * Binds the columns of three tables to record members and keeps a group's tally list as an image
 * in one of its columns. CTallyList gives a bare list the Serialize method that the load and save
 * helpers call. SaveTallies and LoadTallies pass it to them, and ClearGroupTallies sets the column
 * to Null.
 */
#include "engine/database/report_sets.h"

#include "foundation/dao_records.h"
#include "foundation/dao_serializable.h"

namespace {

// Loading goes into a fresh list, so that a damaged image leaves the caller's list as it was.
class CTallyList
{
public:
    // Only a reference is kept, so the list must outlive this wrapper.
    explicit CTallyList(CKSArray<CObject>& list) : m_list(list) {}
    void Serialize(CArchive& archive) { m_list.Serialize(archive); }

private:
    CKSArray<CObject>& m_list;
};

constexpr const char* TALLY_COLUMN = "Tally";

} // namespace

CREPGroupRs::CREPGroupRs(CDaoDatabase* database) : CDaoRecordset(database)
{
    Bind("[ID]", m_id);
    Bind("[Text]", m_text);
    Bind("[SQL]", m_sql);
    Bind("[Dt]", m_dt);
    Bind("[Total]", m_total);
    Bind("[Tally]", m_tallyImage);
}

bool CREPGroupRs::SaveTallies()
{
    // The group's own list is what gets stored, even if LoadTallies last filled a caller's list.
    CTallyList list(m_tallies);
    return DaoSaveObjectToField(*this, TALLY_COLUMN, list);
}

bool CREPGroupRs::LoadTallies(CKSArray<CObject>* tallies)
{
    CKSArray<CObject> loaded;
    CTallyList list(loaded);
    if (!DaoLoadObjectFromField(*this, TALLY_COLUMN, list))
        return false;
    CKSArray<CObject>& target = tallies ? *tallies : m_tallies;
    // Replaces whatever the target held; nothing is appended.
    target = std::move(loaded);
    return true;
}

void ClearGroupTallies(CDaoDatabase& database)
{
    CREPGroupRs groups(&database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    // The condition puts the row into edit mode, which the two calls below need. MoveNext has to
    // come after Update, because DAO drops an open edit when the current record changes.
    while (DaoEditWithRetry(groups)) {
        groups.SetFieldNull(&groups.m_tallyImage);
        groups.Update();
        groups.MoveNext();
    }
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
