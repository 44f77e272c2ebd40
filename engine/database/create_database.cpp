// Building a form's database from the form: CQNDoc::CreateDatabase.

#include "engine/database/data_schema.h"
#include "engine/database/report_sets.h"
#include "engine/document/engine_host.h"
#include "engine/document/qn_doc.h"
#include "foundation/dao_records.h"
#include "foundation/dao_schema.h"
#include "foundation/errors.h"
#include "platform/database/dao_table_def.h"

#include <vector>

namespace {

constexpr unsigned LOCK_HELP = 32931;

// A database with answers in it is only rebuilt when the operator agrees.
bool MayRebuild(CDaoDatabase& database)
{
    CDaoTableDef data(&database);
    if (!DaoOpenTableDef(data, "data", false))
        return true;
    long rows = 0;
    try {
        rows = data.GetRecordCount();
    } catch (const CException&) {
    }
    if (rows <= 0)
        return true;
    return NotifyUser("It is recommended that you backup your form related files before continuing.\nDo you wish to "
                      "proceed?",
                      MB_OKCANCEL | MB_ICONEXCLAMATION | MB_HELP, LOCK_HELP) != IDCANCEL;
}

bool OpenOrCreate(CDaoDatabase& database, const std::string& path)
{
    if (database.IsOpen())
        return true;
    if (DaoOpenDatabase(database, path, false))
        return true;
    return DaoCreateDatabase(database, path);
}

// Every group keeps its row; its cached tally is dropped, so that the next report counts it afresh.
bool PrepareGroups(CDaoDatabase& database)
{
    if (!DaoRestructureTable(database, "Groups", GROUPS_FIELDS, GROUPS_INDEXES))
        return false;
    CREPGroupRs groups(&database);
    if (!DaoOpenRecordset(database, groups, "SELECT * FROM Groups", DAO_OPEN_DYNASET, DAO_DENY_WRITE, true))
        return false;
    try {
        if (groups.IsEOF()) {
            groups.AddNew();
            groups.m_text = "Total";
            groups.m_sql = "e_datagood";
            groups.Update();
            return true;
        }
        groups.Close();
        ClearGroupTallies(database);
        return true;
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
}

// Questions and Responses describe the form as it is now, for the reports.
bool DescribeForm(CDaoDatabase& database, const CFormInfo& form)
{
    if (!DaoCreateTable(database, "Responses", RESPONSES_FIELDS, RESPONSES_INDEXES) ||
        !DaoCreateTable(database, "Questions", QUESTIONS_FIELDS, QUESTIONS_INDEXES))
        return false;
    CREPResponseRs responses(&database);
    CREPQuestionRs questions(&database);
    if (!DaoOpenRecordset(database, responses, "Responses", DAO_OPEN_DEFAULT, 0, true) ||
        !DaoOpenRecordset(database, questions, "Questions", DAO_OPEN_DEFAULT, 0, true))
        return false;
    try {
        long questionId = 0;
        CQNResponse* response = nullptr;
        while (NextResponse(response, form.FirstTarget())) {
            const CQNQuestion* question = response->m_question;
            if (!question)
                continue;
            const bool choice = question->m_type == QTYPE_MULTIPLE_CHOICE || question->m_type == QTYPE_SINGLE_CHOICE;
            const bool firstOfQuestion = response->m_prev && response->m_prev->GetType() == TARGET_QUESTION;
            if (!choice || firstOfQuestion) {
                questions.AddNew();
                questions.m_name = response->GetName();
                questions.m_text = question->m_label;
                questions.m_type = question->m_type;
                questions.m_responseCount = question->CountResponses();
                questions.Update();
                questions.MoveLast();
                questionId = questions.m_id;
            }
            responses.AddNew();
            responses.m_questionId = questionId;
            responses.m_responseNo = response->m_number;
            responses.m_text = response->m_label;
            responses.m_dataName = response->GetName();
            responses.m_value = response->m_number;
            responses.Update();
        }
        return true;
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
}

// The fixed columns, then one column per distinct response column name.
std::vector<DaoFieldDef> DataDefinitions(const CFormInfo& form)
{
    std::vector<DaoFieldDef> fields;
    for (const DataFieldDef& fixed : DATA_FIXED_FIELDS)
        fields.push_back(fixed.field);
    CQNResponse* cursor = nullptr;
    DaoFieldDef field{};
    while (form.GetNextField(cursor, nullptr, &field)) {
        bool seen = false;
        for (auto it = fields.rbegin(); it != fields.rend() && !seen; ++it)
            seen = EqualNoCase(it->m_name, field.m_name);
        if (!seen)
            fields.push_back(field);
    }
    fields.push_back(DaoFieldDef{});
    return fields;
}

} // namespace

bool CQNDoc::CreateDatabase(const std::string& path)
{
    const CWaitCursor wait;
    CDaoDatabase database;
    if (DaoOpenDatabase(database, path, false) && !MayRebuild(database))
        return false;
    if (!OpenOrCreate(database, path))
        return false;
    if (!PrepareGroups(database) || !DescribeForm(database, m_formInfo))
        return false;
    const std::vector<DaoFieldDef> fields = DataDefinitions(m_formInfo);
    return DaoRestructureTable(database, "Data", fields.data(), DATA_INDEXES);
}
