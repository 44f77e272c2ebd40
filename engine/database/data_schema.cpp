/*
 * Defines the columns and indexes of the tables Data, Groups, Questions and Responses, and tells
 * which fixed column of Data a name means. CreateDatabase builds the tables from these rows, and
 * CQNDataSet describes the fixed columns of an open record set from them. The two yes-or-no tests
 * both start from FindFixedDataField, so they match names by the same rules.
 */
#include "engine/database/data_schema.h"

#include "platform/core/ascii_case.h"
#include "platform/database/dao_recordset.h"

#include <span>

// The order matters: CQNDataSet::BuildColumnInfo pairs row i with column i of the record set, and
// the rows of one group stand together because FindColumnGroup returns a single unbroken run. No
// empty-named row closes this table; DataDefinitions adds one after the response columns.
const DataFieldDef DATA_FIXED_FIELDS[DATA_FIXED_COLUMNS] = {
    {{"e_Id", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true}, GROUP_STATUS, 40, "ID", "Id Number"},
    {{"e_Action", DAO_LONG}, GROUP_STATUS, 100, "Action", "Action"},
    {{"e_ErrNo", DAO_LONG}, GROUP_STATUS, 100, "Error", "Error"},
    {{"e_ActionDone", DAO_BOOLEAN, 0, 0, 0, true}, GROUP_STATE, 47, "Done", "Action Status"},
    {{"e_DataGood", DAO_BOOLEAN, 0, 0, 0, true}, GROUP_STATE, 76, "Good Data", "Data State"},
    {{"e_Preview", DAO_BOOLEAN, 0, 0, 0, true}, GROUP_STATE, 65, "Preview", "Preview Data"},
    {{"e_WWW", DAO_BOOLEAN, 0, 0, 0, true}, GROUP_STATE, 51, "WWW", "Web Form"},
    {{"e_New", DAO_BOOLEAN, 0, 0, 0, true}, GROUP_STATE, 45, "New", "New Record"},
    {{"e_RspWdMatch", DAO_DOUBLE}, GROUP_STATE, 82, "Confidence", "Data Quality"},
    {{"e_Dt", DAO_DATE}, GROUP_EMAIL, 104, "Date / Time", "Date/Time Processed"},
    {{"e_Addr", DAO_TEXT, 120}, GROUP_EMAIL, 170, "Address", "Email Address"},
    {{"e_Subject", DAO_TEXT, 80}, GROUP_EMAIL, 175, "Subject", "Email Subject"},
    {{"e_Name", DAO_TEXT, 40}, GROUP_EMAIL, 100, "Name", "Respondent's Name"},
    {{"e_CntRem", DAO_LONG}, GROUP_COUNTS, 70, "Reminder", "Reminders Sent"},
    {{"e_CntVerify", DAO_LONG}, GROUP_COUNTS, 48, "Verify", "Verifications Sent"},
    {{"e_CntRecv", DAO_LONG}, GROUP_COUNTS, 58, "Receive", "Total Messages Received"},
    {{"e_CntSent", DAO_LONG}, GROUP_COUNTS, 44, "Sent", "Total Messages Sent"},
    {{"e_Misc", DAO_MEMO}, GROUP_USER, 50, "Misc", "User/Wizard Field - Memo"},
    {{"e_User", DAO_TEXT, 20}, GROUP_USER, 50, "User", "User/Wizard Field - Char"},
    {{"e_Datamap", DAO_LONG_BINARY}, GROUP_HIDDEN, 0, "Data Map", "Data Map"},
    {{"e_Message", DAO_MEMO}, GROUP_HIDDEN, 0, "Message", "Email Message"},
};

// WriteConversions selects the index e_Id by its name and seeks rows through it, so that entry has
// to keep its name and column.
const DaoIndexDef DATA_INDEXES[] = {
    {"e_Action", "e_Action"},
    {"e_DataGood", "e_DataGood"},
    {"e_ActionDone", "e_ActionDone"},
    {"e_Addr", "e_Addr"},
    {"e_Id", "e_Id"},
    {"e_Dt", "e_Dt"},
    {"e_ErrNo", "e_ErrNo"},
    {""},
};

const DaoFieldDef GROUPS_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"Text", DAO_MEMO},
    {"SQL", DAO_MEMO},
    {"Dt", DAO_DATE},
    {"Total", DAO_LONG},
    {"Tally", DAO_LONG_BINARY},
    {""},
};
const DaoIndexDef GROUPS_INDEXES[] = {{"ID", "ID"}, {""}};

const DaoFieldDef QUESTIONS_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"Name", DAO_TEXT, 32},
    {"Text", DAO_MEMO},
    {"Type", DAO_LONG},
    {"ThemeID", DAO_LONG},
    {"ResponseCount", DAO_LONG},
    {""},
};
const DaoIndexDef QUESTIONS_INDEXES[] = {{"ID", "ID"}, {""}};

// QuestionID holds the ID of the Questions row that DescribeForm added last, so the responses of
// one choice question share one value.
const DaoFieldDef RESPONSES_FIELDS[] = {
    {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true},
    {"QuestionID", DAO_LONG},
    {"ResponseNo", DAO_LONG},
    {"Text", DAO_MEMO},
    {"DataName", DAO_TEXT, 32},
    {"Value", DAO_LONG},
    {"Valence", DAO_LONG},
    {""},
};
const DaoIndexDef RESPONSES_INDEXES[] = {{"ID", "ID"}, {"QuestionID", "QuestionID"}, {""}};

namespace {

// The fixed columns that hold the recipient's and the respondent's own values.
constexpr const char* RESPONDENT_COLUMNS[] = {"e_Addr", "e_Name", "e_Subject", "e_Misc", "e_User"};
constexpr const char* RECIPIENT_COLUMNS[] = {"e_Addr", "e_Name"};

// Null, the lookup's answer for a name of no fixed column, gives false, so callers pass the result
// of FindFixedDataField on unchecked.
bool IsOneOf(const DataFieldDef* fixed, std::span<const char* const> names)
{
    if (!fixed)
        return false;
    for (const char* name : names) {
        if (EqualIgnoringCase(fixed->field.m_name, name))
            return true;
    }
    return false;
}

} // namespace

const DataFieldDef* FindFixedDataField(std::string_view name)
{
    const std::string_view resolved = ResolvedFieldName(name);
    for (const DataFieldDef& fixed : DATA_FIXED_FIELDS) {
        if (EqualIgnoringCase(resolved, fixed.field.m_name))
            return &fixed;
    }
    return nullptr;
}

// A response column matches no row and gives false; e_Action gives true, and e_User gives false
// because the respondent's list has it.
bool IsBookkeepingColumn(std::string_view name)
{
    const DataFieldDef* fixed = FindFixedDataField(name);
    return fixed && !IsOneOf(fixed, RESPONDENT_COLUMNS);
}

// Both names are in RESPONDENT_COLUMNS too, so a recipient column is never a bookkeeping column.
bool IsRecipientColumn(std::string_view name)
{
    return IsOneOf(FindFixedDataField(name), RECIPIENT_COLUMNS);
}
