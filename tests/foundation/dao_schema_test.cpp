/*
 * Runs the table helpers against a real database file that the fixture creates afresh for each
 * test in a temporary home. AddRows fills Data, and Column and FieldCount read the outcome back
 * through recordsets and table definitions opened for that one call. Message boxes end up in
 * m_notes, so a test can check both what a helper returned and what it told the user. Trouble
 * halfway through a restructure is provoked by the database's before-write hook, which is handed
 * SQL statements before they run and may throw or kill the process.
 */
#include "foundation/dao_records.h"
#include "foundation/dao_schema.h"
#include "tests/foundation/data_definitions.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SchemaHelpers : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(DaoCreateDatabase(m_database, m_path)); }

    // Data must exist already. e_Id is left unset, so the auto-increment column numbers the rows
    // 1, 2 and so on in the order given.
    void AddRows(const std::vector<std::string>& addresses)
    {
        CDaoRecordset rows(&m_database);
        rows.Open(DAO_OPEN_TABLE, "Data");
        for (const std::string& address : addresses) {
            rows.AddNew();
            rows.SetFieldValue("e_Addr", address);
            rows.SetFieldValue("e_Action", 2001);
            rows.Update();
        }
    }

    // Strings come back as they are and 32-bit integers in decimal; a value of any other type
    // reads "null", just as a real null does. An empty table gives an empty vector. The query sets
    // no order, so the tests rely on the one the engine returns.
    std::vector<std::string> Column(const std::string& table, const std::string& column)
    {
        CDaoRecordset rows(&m_database);
        rows.Open(DAO_OPEN_DYNASET, "SELECT [" + column + "] FROM [" + table + "]");
        std::vector<std::string> values;
        for (; !rows.IsEOF(); rows.MoveNext()) {
            const CVariant value = rows.GetFieldValue(0);
            values.push_back(value.Holds<std::string>()    ? value.Get<std::string>()
                             : value.Holds<std::int32_t>() ? std::to_string(value.Get<std::int32_t>())
                                                           : "null");
        }
        return values;
    }

    int FieldCount(const std::string& table)
    {
        CDaoTableDef tableDef(&m_database);
        tableDef.Open(table);
        return tableDef.GetFieldCount();
    }

    // The order of these members matters: m_path is built from m_home, and m_database, declared
    // last, is destroyed first, while its folder still exists.
    CTempHome m_home;
    std::string m_path = m_home / "form.mdb";
    CNotifications m_notes;
    CDaoDatabase m_database;
};

TEST_F(SchemaHelpers, CreateTableGroupsIndexRowsByName)
{
    // No length is passed along with a definition array, so the row with the empty name has to end
    // it.
    const DaoFieldDef fields[] = {
        {"ID", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true}, {"Name", DAO_TEXT, 32}, {"Text", DAO_MEMO}, {""}};
    // Rows that share a name become one index with its fields in row order: the two NameText rows
    // make one index over Name and ID, and the ID row makes the second. The flags stand only on
    // the first row of the group, yet the whole index comes out unique.
    const DaoIndexDef indexes[] = {{"NameText", "Name", false, true}, {"NameText", "ID"}, {"ID", "ID"}, {""}};
    ASSERT_TRUE(DaoCreateTable(m_database, "Questions", fields, indexes));
    CDaoTableDef table(&m_database);
    ASSERT_TRUE(DaoOpenTableDef(table, "Questions", true));
    ASSERT_EQ(table.GetIndexCount(), 2);
    const CDaoIndexInfo pair = table.GetIndexInfo("NameText");
    ASSERT_EQ(pair.m_fields.size(), 2U);
    EXPECT_EQ(pair.m_fields[0].m_strName, "Name");
    EXPECT_EQ(pair.m_fields[1].m_strName, "ID");
    EXPECT_TRUE(pair.m_bUnique);
    EXPECT_EQ(table.GetIndexInfo("ID").m_fields.size(), 1U);
    EXPECT_EQ(table.GetFieldInfo("Name").m_lSize, 32);
    EXPECT_TRUE(table.GetFieldInfo("Text").m_bAllowZeroLength);

    // Making it again replaces it, rows and all.
    m_database.Execute("INSERT INTO Questions (Name) VALUES ('Q1')");
    ASSERT_TRUE(DaoCreateTable(m_database, "Questions", fields, indexes));
    EXPECT_TRUE(Column("Questions", "Name").empty());
    // Replacing a table raises no box, whereas DaoCreateTableDef refuses a name that is taken and
    // says so.
    EXPECT_TRUE(m_notes.m_boxes.empty());
}

// Four calls fail here and leave one box each, in call order. The existence checks among them add
// none, which is why exactly four are expected.
TEST_F(SchemaHelpers, TellTheUserWhatFailedInOneSentence)
{
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    CDaoTableDef table(&m_database);
    // "data" clashes with "Data": table names are compared without regard to case, and so are the
    // field and index names below.
    EXPECT_FALSE(DaoCreateTableDef(m_database, "data", table));
    ASSERT_TRUE(DaoOpenTableDef(table, "Data", false));
    CDaoFieldInfo field;
    // Row 1 is e_Action, a field Data already has.
    DaoFieldDefToInfo(DATA_FIELDS[1], field);
    EXPECT_FALSE(DaoCreateField(table, field));
    CDaoIndexInfo index;
    // Only the name clashes, with the index e_Addr; the field it would cover is a different one.
    index.m_strName = "E_ADDR";
    index.m_fields = {{"e_Name", false}};
    EXPECT_FALSE(DaoCreateIndex(table, index));
    EXPECT_TRUE(DaoFieldExists(table, "E_ADDR"));
    EXPECT_FALSE(DaoFieldExists(table, "e_Nothing"));
    EXPECT_FALSE(DaoIndexExists(table, "e_Nothing"));
    CDaoDatabase second;
    EXPECT_FALSE(DaoCreateDatabase(second, m_path));

    ASSERT_EQ(m_notes.m_boxes.size(), 4U);
    EXPECT_EQ(m_notes.m_boxes[0].text, "A table by that name already exists.");
    EXPECT_EQ(m_notes.m_boxes[1].text, "A field by that name already exists.");
    EXPECT_EQ(m_notes.m_boxes[2].text, "A Index by that name already exists.");
    EXPECT_EQ(m_notes.m_boxes[3].text,
              "Couldn't create database--Exception: The database '" + m_path + "' already exists.");
    for (const auto& box : m_notes.m_boxes) {
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(box.helpContext, 0U);
    }

    // The last argument decides whether a failed open is shown. The result is false either way, so
    // the boxes are cleared first to count the second call alone.
    m_notes.m_boxes.clear();
    CDaoDatabase other;
    EXPECT_FALSE(DaoOpenDatabase(other, m_home / "missing.mdb", false));
    EXPECT_TRUE(m_notes.m_boxes.empty());
    EXPECT_FALSE(DaoOpenDatabase(other, m_home / "missing.mdb", true));
    ASSERT_EQ(m_notes.m_boxes.size(), 1U);
    EXPECT_NE(m_notes.m_boxes[0].text.find("missing.mdb"), std::string::npos);

    // Only "not found" means absent; a database that isn't open counts as holding the table.
    CDaoDatabase closed;
    EXPECT_TRUE(DaoTableExists(closed, "Data"));
    EXPECT_FALSE(DaoTableExists(m_database, "Nothing"));
    // Deleting a table that is not there counts as success, so a caller needs no check beforehand.
    EXPECT_TRUE(DaoDeleteTable(m_database, "Nothing"));
}

TEST_F(SchemaHelpers, RestructuringAMissingTableMakesIt)
{
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    EXPECT_EQ(FieldCount("Data"), 21);
    // DataTEMP is the name the new table is built under and DataBACK the one the old table moves
    // to. With no old table, neither may remain.
    EXPECT_FALSE(DaoTableExists(m_database, "DataTEMP"));
    EXPECT_FALSE(DaoTableExists(m_database, "DataBACK"));
    EXPECT_TRUE(m_notes.m_boxes.empty());
}

TEST_F(SchemaHelpers, RestructuringKeepsRowsAndLeavesABackup)
{
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    AddRows({"a@example.org", "b@example.org"});

    // Even with an unchanged definition the table is rebuilt, and the old one stays behind as
    // DataBACK with its rows.
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    EXPECT_EQ(Column("Data", "e_Addr"), (std::vector<std::string>{"a@example.org", "b@example.org"}));
    EXPECT_EQ(Column("DataBACK", "e_Addr"), (std::vector<std::string>{"a@example.org", "b@example.org"}));

    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DataFieldsWithAnswer(), DATA_INDEXES));
    EXPECT_EQ(FieldCount("Data"), 22);
    EXPECT_EQ(Column("Data", "Q1"), (std::vector<std::string>{"null", "null"})) << "a new column starts empty";
    // The ids are copied along with the rows, not handed out anew.
    EXPECT_EQ(Column("Data", "e_Id"), (std::vector<std::string>{"1", "2"}));
    CDaoTableDef table(&m_database);
    table.Open("Data");
    EXPECT_EQ(table.GetIndexCount(), 7);
    EXPECT_EQ(table.GetFieldInfo("e_Id").m_lAttributes, DAO_AUTO_INCREMENT);

    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    EXPECT_EQ(FieldCount("Data"), 21) << "a dropped column is gone";
    // The backup is the table as it stood just before this call, with Q1 in it, so it has taken
    // the place of the earlier one with 21 fields.
    EXPECT_EQ(FieldCount("DataBACK"), 22);
    EXPECT_FALSE(DaoTableExists(m_database, "DataTEMP"));
    EXPECT_TRUE(m_notes.m_boxes.empty());
}

TEST_F(SchemaHelpers, RestructuringCopiesTheSharedColumnsByName)
{
    const DaoFieldDef before[] = {
        {"e_Id", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true}, {"e_Addr", DAO_TEXT, 120}, {"e_Old", DAO_LONG}, {""}};
    const DaoFieldDef after[] = {
        {"e_Id", DAO_LONG, 0, DAO_AUTO_INCREMENT, 0, true}, {"e_New", DAO_LONG}, {"E_ADDR", DAO_TEXT, 120}, {""}};
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", before));
    std::vector<std::string> statements;
    // Only the INSERT statements are kept, so the comparison below also proves that all rows are
    // copied by a single statement.
    m_database.SetBeforeWriteHook([&](const std::string& sql) {
        if (sql.starts_with("INSERT"))
            statements.push_back(sql);
    });
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", after, nullptr));
    // e_Addr and E_ADDR match despite their case, and the new definition supplies both order and
    // spelling. e_New has no source and e_Old no target, so neither appears. The hook sees names
    // in double quotes, while error texts show the statement with square brackets; a hook that
    // compares whole statements must use the quoted form.
    EXPECT_EQ(statements,
              (std::vector<std::string>{"INSERT INTO \"DataTEMP\" ( \"e_Id\",\"E_ADDR\") SELECT \"e_Id\",\"E_ADDR\" "
                                        "FROM \"Data\""}));
}

TEST_F(SchemaHelpers, AnIdIsNotGivenOutAgainAfterARestructure)
{
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    AddRows({"a@example.org", "b@example.org", "c@example.org"});
    // Only id 1 is left, so a counter rebuilt from the rows would give out 2 next. The new row
    // must get 4, which means the counter survives both restructures, the second starting from a
    // table the first one made.
    m_database.Execute("DELETE FROM Data WHERE e_Id >= 2");
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DataFieldsWithAnswer(), DATA_INDEXES));
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    AddRows({"d@example.org"});
    EXPECT_EQ(Column("Data", "e_Id"), (std::vector<std::string>{"1", "4"}));
}

TEST_F(SchemaHelpers, AFailedRestructureLeavesTheOldTableWhole)
{
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    AddRows({"a@example.org"});
    ASSERT_TRUE(DaoRestructureTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    // Added after the backup was made, so Data holds a and b but DataBACK only a, and the checks
    // below can tell the two apart.
    AddRows({"b@example.org"});

    // Fails after the old table was renamed to its backup name.
    m_database.SetBeforeWriteHook([](const std::string& sql) {
        if (sql == "ALTER TABLE \"DataTEMP\" RENAME TO \"Data\"")
            throw CDaoException(DAO_ERROR_DISK_IO, "The disk failed.");
    });
    EXPECT_FALSE(DaoRestructureTable(m_database, "Data", DataFieldsWithAnswer(), DATA_INDEXES));
    // An empty hook takes the failing one away; otherwise the later restructures would fail at the
    // same rename.
    m_database.SetBeforeWriteHook({});
    ASSERT_EQ(m_notes.m_boxes.size(), 1U);
    // The two full stops are expected: one ends the exception's own description, the other comes
    // from the report's wording, and the activity follows after " While ".
    EXPECT_EQ(m_notes.m_boxes[0].text, "Couldn't open database--Exception: The disk failed.. While Renaming DataTEMP");

    EXPECT_EQ(FieldCount("Data"), 21);
    EXPECT_EQ(Column("Data", "e_Addr"), (std::vector<std::string>{"a@example.org", "b@example.org"}));
    // The failed attempt had already moved Data to this name, so undoing it must bring back the
    // previous backup too, not just Data.
    EXPECT_EQ(Column("DataBACK", "e_Addr"), (std::vector<std::string>{"a@example.org"})) << "the earlier backup";
    EXPECT_FALSE(DaoTableExists(m_database, "DataTEMP"));

    // Tables that share no column can't be copied; the engine says so, with the statement as context.
    const DaoFieldDef unrelated[] = {{"Other", DAO_LONG}, {""}};
    m_notes.m_boxes.clear();
    EXPECT_FALSE(DaoRestructureTable(m_database, "Data", unrelated, nullptr));
    ASSERT_EQ(m_notes.m_boxes.size(), 1U);
    // With no shared column both column lists are empty. Only the end is compared, as the text
    // before it is the engine's own.
    EXPECT_TRUE(m_notes.m_boxes[0].text.ends_with(" While Executing 'INSERT INTO [DataTEMP] ( ) SELECT  FROM [Data]'"))
        << m_notes.m_boxes[0].text;
    EXPECT_EQ(FieldCount("Data"), 21);
    EXPECT_FALSE(DaoTableExists(m_database, "DataTEMP"));

    // Afterwards the table restructures as usual.
    EXPECT_TRUE(DaoRestructureTable(m_database, "Data", DataFieldsWithAnswer(), DATA_INDEXES));
    EXPECT_EQ(Column("Data", "e_Addr"), (std::vector<std::string>{"a@example.org", "b@example.org"}));
}

TEST_F(SchemaHelpers, ACrashDuringARestructureLeavesTheOldTableWhole)
{
    ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    AddRows({"a@example.org", "b@example.org"});
    // Closed before the fork, so that parent and child each work through a connection they opened
    // themselves.
    m_database.Close();

    // The process dies just before each of the two renames: first with Data still under its own
    // name, then with Data already moved aside and the new table not yet in place.
    for (const char* crashAt :
         {"ALTER TABLE \"Data\" RENAME TO \"DataBACK\"", "ALTER TABLE \"DataTEMP\" RENAME TO \"Data\""}) {
        const pid_t child = fork();
        if (child == 0) {
            CDaoDatabase database;
            database.Open(m_path);
            // SIGKILL can't be caught, so the child runs no destructor or undo code. What the
            // parent finds depends on the file alone.
            database.SetBeforeWriteHook([crashAt](const std::string& sql) {
                if (sql == crashAt)
                    raise(SIGKILL);
            });
            DaoRestructureTable(database, "Data", DataFieldsWithAnswer(), DATA_INDEXES);
            // Reached only if the statement never came. The normal exit then makes the WIFSIGNALED
            // check fail, and _exit keeps the child from running the test program's own exit
            // handlers.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << crashAt;

        ASSERT_TRUE(DaoOpenDatabase(m_database, m_path, true));
        EXPECT_EQ(FieldCount("Data"), 21) << crashAt;
        EXPECT_EQ(Column("Data", "e_Addr"), (std::vector<std::string>{"a@example.org", "b@example.org"})) << crashAt;
        EXPECT_FALSE(DaoTableExists(m_database, "DataTEMP"));
        // The table was never restructured successfully, so there is no earlier backup to find
        // either.
        EXPECT_FALSE(DaoTableExists(m_database, "DataBACK"));
        m_database.Close();
    }
}

} // namespace
