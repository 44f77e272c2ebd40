// Building a form's database from the form: CQNDoc::CreateDatabase. A rebuild is one transaction, and the
// answers of a column whose type or size the form changed are converted for the new column first; when one
// cannot be, nothing is changed.

#include "engine/database/data_schema.h"
#include "engine/database/report_sets.h"
#include "engine/document/engine_host.h"
#include "engine/document/qn_doc.h"
#include "foundation/dao_records.h"
#include "foundation/dao_schema.h"
#include "foundation/errors.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"
#include "platform/database/dao_recordset.h"
#include "platform/database/dao_table_def.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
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
        // Names are compared as the database resolves them, so " e_Name" shares the column e_Name.
        for (auto it = fields.rbegin(); it != fields.rend() && !seen; ++it)
            seen = EqualNoCase(ResolvedFieldName(it->m_name), ResolvedFieldName(field.m_name));
        if (!seen)
            fields.push_back(field);
    }
    fields.push_back(DaoFieldDef{});
    return fields;
}

bool IsWholeNumber(const CVariant& value)
{
    return value.Holds<std::int16_t>() || value.Holds<std::int32_t>();
}

// A text that is a number and nothing else, blanks around it aside.
std::optional<double> NumberInText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool IsBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A stored value as a text that reads back as the same value.
std::string ValueAsText(const CVariant& value)
{
    if (value.Holds<std::string>())
        return value.Get<std::string>();
    if (value.Holds<bool>())
        return value.Get<bool>() ? "Yes" : "No";
    if (IsWholeNumber(value))
        return Sprintf("%ld", static_cast<long>(*value.Number()));
    if (value.Holds<CCurrency>())
        return FormatCurrency(value.Get<CCurrency>(), '.');
    return FormatFloat(*value.Number(), 0);
}

// The value as a column of the new type holds it: Null for a blank text in a column that holds no text, and
// nothing when the value cannot be such a value.
std::optional<CVariant> ConvertToColumn(const CVariant& value, const DaoFieldDef& column)
{
    if (column.m_type == DAO_TEXT || column.m_type == DAO_MEMO) {
        std::string text = ValueAsText(value);
        if (column.m_type == DAO_TEXT && static_cast<std::int64_t>(text.size()) > DaoTextSize(column.m_size))
            return std::nullopt;
        return CVariant(std::move(text));
    }
    std::optional<double> number = value.NumberOrFlag();
    if (value.Holds<std::string>()) {
        const std::string& text = value.Get<std::string>();
        if (IsBlankText(text))
            return CVariant::MakeNull();
        number = NumberInText(text);
        if (!number && column.m_type == DAO_BOOLEAN) {
            for (const char* yes : {"yes", "y", "true", "x"}) {
                if (EqualNoCase(text, yes))
                    number = -1;
            }
            for (const char* no : {"no", "n", "false"}) {
                if (EqualNoCase(text, no))
                    number = 0;
            }
        }
    }
    if (!number)
        return std::nullopt;
    switch (column.m_type) {
    case DAO_BOOLEAN:
        return CVariant(*number != 0);
    case DAO_LONG: {
        // A number becoming a whole number rounds to the nearest.
        const double rounded = std::round(*number);
        if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return CVariant(static_cast<std::int32_t>(rounded));
    }
    case DAO_CURRENCY:
        if (std::fabs(*number) > CCurrency::MAX_UNITS)
            return std::nullopt;
        return CVariant(*number);
    case DAO_DOUBLE:
        return CVariant(*number);
    default:
        return std::nullopt;
    }
}

// The stored answers of one response column that the form now types or sizes differently, as the new column
// holds them.
struct ConvertedColumn
{
    std::string name;
    std::vector<std::pair<long, CVariant>> values;
};

struct ConversionPlan
{
    std::vector<ConvertedColumn> columns;
    // Why a stored answer cannot follow the form; empty when all can.
    std::string error;
};

const CQNResponse* ResponseOfColumn(const CFormInfo& form, std::string_view column)
{
    CQNResponse* response = nullptr;
    while (NextResponse(response, form.FirstTarget())) {
        if (response->m_question && EqualNoCase(ResolvedFieldName(response->GetName()), ResolvedFieldName(column)))
            return response;
    }
    return nullptr;
}

std::string Excerpt(const CVariant& value)
{
    std::string text = ValueAsText(value);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Reads the answers of every response column whose type or text size the form changed and converts them. An
// answer that cannot be converted stops the plan with a message that names its question; a text column is read
// whole first, so that its message names the longest answer and the size that it needs.
ConversionPlan PlanConversions(CDaoDatabase& database, const CFormInfo& form, const std::vector<DaoFieldDef>& fields)
{
    ConversionPlan plan;
    CDaoTableDef old(&database);
    if (!DaoOpenTableDef(old, "Data", false))
        return plan;
    for (std::size_t i = DATA_FIXED_COLUMNS; i < fields.size() && fields[i].m_name[0] != '\0'; ++i) {
        const DaoFieldDef& column = fields[i];
        if (!DaoFieldExists(old, column.m_name))
            continue;
        const CDaoFieldInfo before = old.GetFieldInfo(std::string_view(column.m_name));
        const bool retyped = before.m_nType != column.m_type;
        const bool shorter = column.m_type == DAO_TEXT &&
                             (before.m_nType == DAO_MEMO || DaoTextSize(column.m_size) < DaoTextSize(before.m_lSize));
        if (!retyped && !shorter)
            continue;
        const CQNResponse* response = ResponseOfColumn(form, column.m_name);
        const long questionNumber = response ? response->m_question->m_number + 1 : 0;
        const std::string typeName = response ? response->m_question->GetTypeName() : std::string();

        ConvertedColumn converted{column.m_name, {}};
        std::size_t longest = 0;
        long longestId = 0;
        CDaoRecordset rows(&database);
        rows.Open(DAO_OPEN_DYNASET, "SELECT [e_Id], [" + std::string(column.m_name) + "] FROM [Data]");
        for (; !rows.IsEOF(); rows.MoveNext()) {
            const CVariant value = rows.GetFieldValue(1);
            if (value.IsNull() || value.IsEmpty())
                continue;
            const long id = VariantToLong(rows.GetFieldValue(0)).value_or(0);
            if (const std::size_t length = column.m_type == DAO_TEXT ? ValueAsText(value).size() : 0;
                length > longest) {
                longest = length;
                longestId = id;
            }
            std::optional<CVariant> result = ConvertToColumn(value, column);
            if (!result && column.m_type != DAO_TEXT) {
                plan.error = Sprintf("The answer '%s' of record %ld to question %ld (column '%s') cannot be stored "
                                     "as a %s answer. Give the question its former type, or change or clear that "
                                     "answer, and lock again; the document will not be locked.",
                                     Excerpt(value), id, questionNumber, column.m_name, typeName);
                return plan;
            }
            if (result && retyped)
                converted.values.emplace_back(id, std::move(*result));
        }
        if (column.m_type == DAO_TEXT && static_cast<std::int64_t>(longest) > DaoTextSize(column.m_size)) {
            plan.error = Sprintf("Question %ld (column '%s') now takes %ld characters, but record %ld holds an answer "
                                 "of %ld. Make the question at least %ld characters long, or shorten the longer "
                                 "answers, and lock again; the document will not be locked.",
                                 questionNumber, column.m_name, static_cast<long>(DaoTextSize(column.m_size)),
                                 longestId, static_cast<long>(longest), static_cast<long>(longest));
            return plan;
        }
        if (retyped)
            plan.columns.push_back(std::move(converted));
    }
    return plan;
}

// Writes the converted answers into the rebuilt Data table, row by row.
bool WriteConversions(CDaoDatabase& database, const ConversionPlan& plan)
{
    if (plan.columns.empty())
        return true;
    try {
        CDaoRecordset rows(&database);
        rows.Open(DAO_OPEN_TABLE, "Data");
        rows.SetCurrentIndex("e_Id");
        for (const ConvertedColumn& column : plan.columns) {
            for (const auto& [id, value] : column.values) {
                if (!rows.Seek("=", CVariant(static_cast<std::int32_t>(id))))
                    continue;
                rows.Edit();
                rows.SetFieldValue(column.name, value);
                rows.Update();
            }
        }
        return true;
    } catch (const CException& e) {
        ReportException(e, true, "Converting the stored answers");
        return false;
    }
}

// The whole rebuild is one transaction: a step that fails leaves every table as it was.
class CRebuild
{
public:
    explicit CRebuild(CDaoDatabase& database) : m_database(database) { m_database.BeginTrans(); }
    ~CRebuild()
    {
        if (m_open) {
            try {
                m_database.Rollback();
            } catch (const CException&) {
            }
        }
    }
    CRebuild(const CRebuild&) = delete;
    CRebuild& operator=(const CRebuild&) = delete;

    bool Commit()
    {
        try {
            m_database.CommitTrans();
            m_open = false;
            return true;
        } catch (const CException& e) {
            ReportException(e, true);
            return false;
        }
    }

private:
    CDaoDatabase& m_database;
    bool m_open = true;
};

bool Rebuild(CDaoDatabase& database, const CFormInfo& form, const std::vector<DaoFieldDef>& fields,
             const ConversionPlan* plan)
{
    std::optional<CRebuild> rebuild;
    try {
        rebuild.emplace(database);
    } catch (const CException& e) {
        ReportException(e, true);
        return false;
    }
    if (!PrepareGroups(database) || !DescribeForm(database, form) ||
        !DaoRestructureTable(database, "Data", fields.data(), DATA_INDEXES))
        return false;
    if (plan && !WriteConversions(database, *plan))
        return false;
    return rebuild->Commit();
}

} // namespace

bool CQNDoc::CreateDatabase(const std::string& path)
{
    const CWaitCursor wait;
    CDaoDatabase database;
    const std::vector<DaoFieldDef> fields = DataDefinitions(m_formInfo);
    if (DaoOpenDatabase(database, path, false)) {
        ConversionPlan plan;
        try {
            plan = PlanConversions(database, m_formInfo, fields);
        } catch (const CException& e) {
            ReportException(e, true, "Reading the stored answers");
            return false;
        }
        if (!plan.error.empty()) {
            ReportError(plan.error);
            return false;
        }
        if (!MayRebuild(database))
            return false;
        return Rebuild(database, m_formInfo, fields, &plan);
    }
    if (!OpenOrCreate(database, path))
        return false;
    return Rebuild(database, m_formInfo, fields, nullptr);
}
