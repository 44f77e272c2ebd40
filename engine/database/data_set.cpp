/*
 * Binds the plain columns of a Data row to members, sets those members for new rows, actions and
 * errors, and turns codes and columns into texts for the views. A setter changes the member and
 * its Null flag together, and the caller's update then stores the row. BuildColumnInfo has to run
 * on the open record set before FindColumnGroup or GetDisplayText can find anything, since both
 * read the column list it fills. That list points at responses of the document's form, so it has
 * to be built again when those responses are replaced.
 */
#include "engine/database/data_set.h"

#include "engine/database/data_schema.h"
#include "engine/document/qn_doc.h"
#include "engine/processing/parse_info.h"
#include "foundation/dao_records.h"
#include "foundation/variant_text.h"
#include "mail/mail_service.h"
#include "platform/core/format.h"

namespace {

constexpr const char* PARSE_INFO_COLUMN = "e_Datamap";

struct CodeText
{
    long code;
    const char* text;
};

constexpr CodeText ACTION_TEXTS[] = {
    {ACTION_NONE, ""},
    {ACTION_DONE, "Done"},
    {ACTION_INITIAL, "Initial"},
    {ACTION_REMINDER, "Reminder"},
    {ACTION_VERIFICATION, "Verification"},
    {ACTION_QUICK_MSG, "Quick Msg."},
    {ACTION_PARSE, "Parse"},
    {ACTION_REPARSE, "Reparse"},
    {ACTION_REVIEW, "Review"},
};

constexpr CodeText ERROR_TEXTS[] = {
    {ERRNO_NONE, ""},
    {ERRNO_UNKNOWN_OPERATION, "Unknown Operation"},
    {ERRNO_PARSING, "Parsing Error"},
    {ERRNO_SENDING, "Error Sending"},
    {ERRNO_BAD_ADDRESS, "Bad Address"},
    {ERRNO_DEFERRED, "Refused For Now"},
};

// Serves actions as well as errors: an action code of 7 also reads "Error ? (7)".
std::string UnknownCode(long code)
{
    return Sprintf("Error ? (%ld)", code);
}

std::string TextOf(const CodeText* table, std::size_t size, long code)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (table[i].code == code)
            return table[i].text;
    }
    return UnknownCode(code);
}

// Number types that a field description may name beyond those the program creates.
constexpr std::int16_t DAO_NUMERIC = 19;
constexpr std::int16_t DAO_FLOAT = 21;

// The widths of response columns in the data views, by what their values need.
constexpr long FLAG_WIDTH = 35;
constexpr long NUMBER_WIDTH = 50;
constexpr long CURRENCY_WIDTH = 75;
constexpr long TEXT_WIDTH = 100;

long WidthOfType(std::int16_t type)
{
    switch (type) {
    case DAO_BOOLEAN:
        return FLAG_WIDTH;
    case DAO_BYTE:
    case DAO_INTEGER:
    case DAO_LONG:
    case DAO_SINGLE:
    case DAO_DOUBLE:
    case DAO_NUMERIC:
    case DAO_FLOAT:
        return NUMBER_WIDTH;
    case DAO_CURRENCY:
        return CURRENCY_WIDTH;
    default:
        return TEXT_WIDTH;
    }
}

} // namespace

// e_Datamap has no member here; it is written through CQNParseInfo by name. The address of a bound
// member later tells SetFieldNull and IsFieldNull which column is meant.
CDataSet::CDataSet(CDaoDatabase* database) : CDaoRecordset(database)
{
    Bind("[e_Id]", m_e_Id);
    Bind("[e_Action]", m_e_Action);
    Bind("[e_ErrNo]", m_e_ErrNo);
    Bind("[e_ActionDone]", m_e_ActionDone);
    Bind("[e_DataGood]", m_e_DataGood);
    Bind("[e_Preview]", m_e_Preview);
    Bind("[e_WWW]", m_e_WWW);
    Bind("[e_New]", m_e_New);
    Bind("[e_RspWdMatch]", m_e_RspWdMatch);
    Bind("[e_Dt]", m_e_Dt);
    Bind("[e_Addr]", m_e_Addr);
    Bind("[e_Subject]", m_e_Subject);
    Bind("[e_Name]", m_e_Name);
    Bind("[e_CntRem]", m_e_CntRem);
    Bind("[e_CntVerify]", m_e_CntVerify);
    Bind("[e_CntRecv]", m_e_CntRecv);
    Bind("[e_CntSent]", m_e_CntSent);
    Bind("[e_Misc]", m_e_Misc);
    Bind("[e_User]", m_e_User);
    Bind("[e_Message]", m_e_Message);
}

CQNDataSet::CQNDataSet(CDaoDatabase* database) : CDataSet(database)
{
}

void CQNDataSet::AddNew()
{
    // The base call comes first, so that nothing it does to the members can undo the values set
    // below. Each Null flag is cleared along with its value, because the flag and not the value
    // says whether the column is Null.
    CDataSet::AddNew();
    for (long* value : {&m_e_Action, &m_e_ErrNo, &m_e_CntRem, &m_e_CntVerify, &m_e_CntRecv, &m_e_CntSent}) {
        *value = 0;
        SetFieldNull(value, false);
    }
    for (bool* flag : {&m_e_ActionDone, &m_e_DataGood, &m_e_Preview, &m_e_WWW, &m_e_New}) {
        *flag = false;
        SetFieldNull(flag, false);
    }
    for (std::string* text : {&m_e_Addr, &m_e_Subject, &m_e_Name, &m_e_Message, &m_e_User}) {
        text->clear();
        SetFieldNull(text, false);
    }
    m_e_RspWdMatch = 0.0;
    SetFieldNull(&m_e_RspWdMatch, false);
    m_e_Dt = CDateTime::Now();
    SetFieldNull(&m_e_Dt, false);
}

std::string CQNDataSet::GetActionName(long code) const
{
    if (code == -1) {
        if (IsFieldNull(&m_e_Action))
            return {};
        code = m_e_Action;
    }
    return TextOf(ACTION_TEXTS, std::size(ACTION_TEXTS), code);
}

std::string CQNDataSet::GetErrorText(long code) const
{
    if (code == -1) {
        if (IsFieldNull(&m_e_ErrNo))
            return {};
        code = m_e_ErrNo;
    }
    // The mail range is tested before the table, which has no rows for it: 1005 asks for the mail
    // text of 5, and both 1000 and 2000 belong to the range.
    if (code >= ERRNO_MAIL_BASE && code <= ERRNO_MAIL_LAST)
        return GetMapiErrorText(static_cast<int>(code - ERRNO_MAIL_BASE));
    return TextOf(ERROR_TEXTS, std::size(ERROR_TEXTS), code);
}

// A new action starts undone and without the error of the last one; SetError and ClearError leave
// the action and its done flag alone.
void CQNDataSet::SetAction(long code)
{
    m_e_Action = code;
    m_e_ActionDone = false;
    m_e_ErrNo = 0;
    SetFieldNull(&m_e_Action, false);
    SetFieldNull(&m_e_ActionDone, false);
    SetFieldNull(&m_e_ErrNo, false);
}

void CQNDataSet::SetError(long code, const std::string&)
{
    m_e_ErrNo = code;
    SetFieldNull(&m_e_ErrNo, false);
}

bool CQNDataSet::ClearError()
{
    m_e_ErrNo = 0;
    SetFieldNull(&m_e_ErrNo, false);
    return true;
}

bool CQNDataSet::StoreParseInfo(CQNParseInfo& result)
{
    result.m_strFieldName = PARSE_INFO_COLUMN;
    result.m_pOwner = this;
    return result.Save(-1);
}

// A temporary result with nothing loaded is bound to the column; its Reset is what writes the
// Null, so no Save follows.
void CQNDataSet::ClearParseInfo()
{
    CQNParseInfo empty;
    empty.m_strFieldName = PARSE_INFO_COLUMN;
    empty.m_pOwner = this;
    empty.Reset();
}

bool CQNDataSet::BuildColumnInfo(CQNDoc& document)
{
    m_columns.SetSize(0);
    // Raised before it is used, so a first response column numbered 1 gets 7. Columns numbered 1,
    // 2, 3, 1 get 7, 7, 7, 8, and a column that no response names opens a group of its own.
    long group = 6;
    std::string error;
    const int count = IsOpen() ? GetFieldCount() : 0;
    // A failed description ends the loop after its own column is added, so the columns behind it
    // get no entry. A closed record set gives an empty list and true.
    for (int i = 0; i < count && error.empty(); ++i) {
        auto column = std::make_unique<CDataColumnInfo>();
        if (!DaoGetFieldInfoByIndex(*this, i, column->m_field))
            error = Sprintf("Unable to get DAO information for field %ld", static_cast<long>(i + 1));
        if (i < DATA_FIXED_COLUMNS) {
            const DataFieldDef& fixed = DATA_FIXED_FIELDS[i];
            column->m_group = fixed.group;
            column->m_width = fixed.width;
            column->m_title = fixed.title;
            column->m_description = fixed.description;
        } else {
            CQNResponse* response = document.m_formInfo.FindResponse(column->m_field.m_strName);
            if (!response || response->m_number == 1)
                ++group;
            column->m_group = group;
            column->m_response = response;
            if (response) {
                column->m_title = Sprintf("%ld", static_cast<long>(response->m_number));
                // A single-choice column stores the number of the chosen response, so the label of
                // one response would not describe it.
                if (!response->m_question->IsSingleChoice())
                    column->m_description = response->m_label;
            } else {
                column->m_title = column->m_field.m_strName;
            }
            column->m_width = WidthOfType(column->m_field.m_nType);
        }
        column->m_field.m_nOrdinalPosition = static_cast<std::int16_t>(i + 1);
        m_columns.Add(std::move(column));
    }
    if (!error.empty())
        document.ReportError(error);
    return error.empty();
}

// With the fixed columns in their table order, GROUP_STATE gives 3 and 8. When the result is
// false, first and last keep what the caller had in them.
bool CQNDataSet::FindColumnGroup(long group, int& first, int& last) const
{
    for (int i = 0; i < m_columns.GetSize(); ++i) {
        if (m_columns.GetAt(i)->m_group != group)
            continue;
        first = i;
        last = i;
        while (last + 1 < m_columns.GetSize() && m_columns.GetAt(last + 1)->m_group == group)
            ++last;
        return true;
    }
    return false;
}

std::string CQNDataSet::GetDisplayText(int index) const
{
    const CDataColumnInfo* column = GetColumnInfo(index);
    if (!column || !column->m_response || !column->m_response->m_question)
        return {};
    const CQNResponse& response = *column->m_response;
    const CQNQuestion& question = *response.m_question;
    CVariant value;
    long number = 0;
    if (!DaoGetFieldValueByIndex(const_cast<CQNDataSet&>(*this), index, value) || value.IsNull())
        return {};
    const std::optional<long> converted = VariantToLong(value);
    if (!converted)
        return {};
    number = *converted;
    // Only a yes/no question shows a text for 0; for the other types it means that nothing was
    // chosen or there is nothing to show.
    if (number == 0)
        return question.m_type == QTYPE_YESNO ? "No" : "";
    switch (question.m_type) {
    case QTYPE_MULTIPLE_CHOICE:
        return response.m_label;
    case QTYPE_SINGLE_CHOICE: {
        // The responses of one question follow it without a break.
        for (const CQNTarget* target = &response; target; target = target->m_next) {
            const auto* other = dynamic_cast<const CQNResponse*>(target);
            if (!other || other->m_question != &question)
                break;
            // A stored 2 passes the response numbered 1 and returns the label of the one numbered
            // 2; a number that no response has ends in an empty text.
            if (other->m_number == number)
                return other->m_label;
        }
        return {};
    }
    case QTYPE_YESNO:
        return "Yes";
    default:
        return {};
    }
}
