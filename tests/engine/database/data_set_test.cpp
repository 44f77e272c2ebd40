/*
 * Checks how a recordset over the Data table turns codes and stored answers into text, and how it
 * describes its columns. The first test needs no database, since the codes are passed in. The
 * other two create staff.mdb through the form document, open it again as their own CDaoDatabase
 * and read rows put in by SQL or AddNew. Questions are added before CreateDatabase, because the Q
 * columns that the SQL fills come from them.
 */
#include "engine/database/data_schema.h"
#include "engine/database/data_set.h"
#include "tests/engine/document/document_fixture.h"

#include <gtest/gtest.h>

namespace {

const CDateTime NOW = CDateTime::FromParts(2026, 6, 1, 12, 0, 0);

} // namespace

TEST(DataRecords, NameActionsAndErrors)
{
    // No database is attached, since a code that is passed in needs no current row. Every code
    // goes through both lookups, so a number known to only one shows the other's fallback: 2002 is
    // the action Reminder, but its error text is "Error ? (2002)".
    CQNDataSet records;
    const struct
    {
        long code;
        const char* action;
        const char* error;
    } cases[] = {
        {0, "", ""},
        {1, "Error ? (1)", "Unknown Operation"},
        {2, "Error ? (2)", "Parsing Error"},
        {3, "Error ? (3)", "Error Sending"},
        {4, "Error ? (4)", "Bad Address"},
        {5, "Error ? (5)", "Refused For Now"},
        {6, "Error ? (6)", "Error ? (6)"},
        {1000, "Error ? (1000)", ""},
        {1001, "Done", "User Abort."},
        {1003, "Error ? (1003)", "Login Failure"},
        {2000, "Error ? (2000)", "Unspecified MAPI Error 1000"},
        {2001, "Initial", "Error ? (2001)"},
        {2002, "Reminder", "Error ? (2002)"},
        {2003, "Verification", "Error ? (2003)"},
        {2004, "Quick Msg.", "Error ? (2004)"},
        {3001, "Parse", "Error ? (3001)"},
        {3002, "Reparse", "Error ? (3002)"},
        {4001, "Review", "Error ? (4001)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(records.GetActionName(c.code), c.action) << c.code;
        EXPECT_EQ(records.GetErrorText(c.code), c.error) << c.code;
    }
}

TEST(DataRecords, StartsACleanRowAndNamesTheCurrentRowsCodes)
{
    CDocumentFixture f;
    CFixedClock clock(NOW);
    ASSERT_TRUE(f.document->m_qnDoc.CreateDatabase(f.home / "staff.mdb"));
    CDaoDatabase database;
    database.Open(f.home / "staff.mdb");
    // An explicit Null bypasses any column default, so this row shows that the lookups without an
    // argument give empty text for Null codes.
    database.Execute("INSERT INTO Data (e_Action, e_ErrNo) VALUES (Null, Null)");

    CQNDataSet records(&database);
    records.Open(DAO_OPEN_TABLE, "Data");
    EXPECT_EQ(records.GetActionName(), "");
    EXPECT_EQ(records.GetErrorText(), "");

    records.AddNew();
    records.m_e_Misc = "kept";
    records.Update();
    // In DAO an added row does not become the current one, so the test has to move to it. Its id
    // is 2 because the SQL insert took 1.
    records.MoveLast();
    EXPECT_EQ(records.m_e_Id, 2);
    EXPECT_EQ(records.GetActionName(), "");
    for (const char* column : {"e_Action", "e_ErrNo", "e_CntRem", "e_CntVerify", "e_CntRecv", "e_CntSent"})
        EXPECT_EQ(records.GetFieldValue(column), CVariant(std::int32_t{0})) << column;
    for (const char* column : {"e_ActionDone", "e_DataGood", "e_Preview", "e_WWW", "e_New"})
        EXPECT_EQ(records.GetFieldValue(column), CVariant(false)) << column;
    EXPECT_EQ(records.GetFieldValue("e_Dt"), CVariant(NOW));
    EXPECT_EQ(records.GetFieldValue("e_Addr"), CVariant(std::string()));
    EXPECT_EQ(records.m_e_Misc, "kept");

    records.Edit();
    records.SetAction(ACTION_REMINDER);
    // The text given with the code does not come back: GetErrorText finds its words by the number.
    records.SetError(ERRNO_SENDING, "ignored");
    records.Update();
    EXPECT_EQ(records.GetActionName(), "Reminder");
    EXPECT_EQ(records.GetErrorText(), "Error Sending");
    EXPECT_FALSE(records.m_e_ActionDone);
}

TEST(DataRecords, DescribeEveryColumnAndShowTheChosenResponses)
{
    CDocumentFixture f;
    CQNDoc& document = f.document->m_qnDoc;
    AddQuestion(document.m_formInfo, QTYPE_MULTIPLE_CHOICE, "Colours", {"Red", "Green", "Blue"});
    AddQuestion(document.m_formInfo, QTYPE_SINGLE_CHOICE, "Age", {"Young", "Old"});
    AddQuestion(document.m_formInfo, QTYPE_YESNO, "Again?", {"Yes"});
    const std::string path = f.home / "staff.mdb";
    ASSERT_TRUE(document.CreateDatabase(path));
    CDaoDatabase database;
    database.Open(path);
    // No question owns this column. It has to exist before the recordset opens, and it is
    // described last, in a group of its own.
    database.Execute("ALTER TABLE Data ADD COLUMN Extra TEXT(10)");
    // Q1 stores a flag for each response, Q2 the number of the chosen response counted from 1, and
    // Q3 a single flag. The next row gives Q2 a 3, one more than it has responses.
    database.Execute("INSERT INTO Data (Q1_1, Q1_2, Q1_3, Q2, Q3) VALUES (True, False, Null, 2, False)");
    database.Execute("INSERT INTO Data (Q1_1, Q2, Q3) VALUES (True, 3, True)");

    CQNDataSet records(&database);
    records.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
    ASSERT_TRUE(records.BuildColumnInfo(document));
    ASSERT_EQ(records.GetColumnCount(), 27);
    const CDataColumnInfo& id = *records.GetColumnInfo(0);
    EXPECT_EQ(id.m_group, GROUP_STATUS);
    EXPECT_EQ(id.m_width, 40);
    EXPECT_EQ(id.m_title, "ID");
    EXPECT_EQ(id.m_description, "Id Number");
    EXPECT_EQ(id.m_field.m_nOrdinalPosition, 1);
    EXPECT_EQ(records.GetColumnInfo(19)->m_group, GROUP_HIDDEN);

    // Groups 7, 8 and 9 are the questions in their order. Q2 has one column for both responses and
    // so no description, yet it still carries a response pointer; of these six only Extra has
    // none.
    const struct
    {
        int index;
        long group;
        long width;
        const char* title;
        const char* description;
    } columns[] = {
        {21, 7, 35, "1", "Red"}, {22, 7, 35, "2", "Green"}, {23, 7, 35, "3", "Blue"},
        {24, 8, 50, "1", ""},    {25, 9, 35, "1", "Yes"},   {26, 10, 100, "Extra", ""},
    };
    for (const auto& c : columns) {
        const CDataColumnInfo& column = *records.GetColumnInfo(c.index);
        EXPECT_EQ(column.m_group, c.group) << c.index;
        EXPECT_EQ(column.m_width, c.width) << c.index;
        EXPECT_EQ(column.m_title, c.title) << c.index;
        EXPECT_EQ(column.m_description, c.description) << c.index;
        EXPECT_EQ(column.m_response != nullptr, c.index != 26) << c.index;
    }
    EXPECT_EQ(records.GetColumnInfo(27), nullptr);
    int first = -1;
    int last = -1;
    ASSERT_TRUE(records.FindColumnGroup(7, first, last));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(21, 23));
    EXPECT_FALSE(records.FindColumnGroup(11, first, last));

    // An unset flag of a multiple choice shows nothing, while a yes/no question spells out No. Q2
    // shows Old for 2 and nothing for 3, which matches no response.
    const std::vector<std::string> firstRow = {"Red", "", "", "Old", "No", ""};
    const std::vector<std::string> secondRow = {"Red", "", "", "", "Yes", ""};
    for (const auto& expected : {firstRow, secondRow}) {
        std::vector<std::string> shown;
        for (int i = 21; i < 27; ++i)
            shown.push_back(records.GetDisplayText(i));
        EXPECT_EQ(shown, expected);
        records.MoveNext();
    }
    // Both rows have been passed, so there is no current row; the text is empty and nothing is
    // thrown.
    EXPECT_EQ(records.GetDisplayText(0), "");
}
