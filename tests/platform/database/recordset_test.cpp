/*
 * Checks a DAO-style record set against a database file that the fixture creates anew for each
 * test. Rows usually go in through AddRows, are changed through a bound record set or plain SQL,
 * and are then read back through a requeried or newly opened set, so the checks see what was
 * stored and not just what a member holds. The tests cover edit buffering, the fixed key list of a
 * dynaset, index seeks on a table, field sizes, moves past the ends, and transactions. Expected
 * ids rely on the counter starting at 1 in the fresh file.
 */
#include "platform/core/exceptions.h"
#include "platform/database/dao_recordset.h"
#include "tests/platform/database/data_table.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// A record set with members bound by column name, the way the engine's record sets are written.
class CRowSet : public CDaoRecordset
{
public:
    // Each Bind ties a column to a member of this object. Tests later name a column by the address
    // of its member, as in IsFieldNull(&rows.m_subject), so a member without a Bind line here
    // could not be used that way.
    explicit CRowSet(CDaoDatabase* database) : CDaoRecordset(database)
    {
        Bind("[e_Id]", m_id);
        Bind("[e_Action]", m_action);
        Bind("[e_ActionDone]", m_done);
        Bind("[e_RspWdMatch]", m_confidence);
        Bind("[e_Dt]", m_date);
        Bind("[e_Addr]", m_address);
        Bind("[e_Subject]", m_subject);
        Bind("[e_Name]", m_name);
        Bind("[e_CntRem]", m_reminders);
        Bind("[e_Datamap]", m_map);
    }
    long m_id = 0;
    long m_action = 0;
    bool m_done = false;
    double m_confidence = 0;
    CDateTime m_date;
    std::string m_address;
    std::string m_subject;
    std::string m_name;
    long m_reminders = 0;
    ByteArray m_map;
};

// The member order matters: m_path is built from m_home, and since members are destroyed in
// reverse, the database object goes before the temporary folder that holds its file.
class RecordSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database.Create(m_path);
        CreateDataTable(m_database);
    }

    void AddRows(int count)
    {
        CRowSet rows(&m_database);
        rows.Open(DAO_OPEN_TABLE, "Data");
        for (int i = 1; i <= count; ++i) {
            rows.AddNew();
            rows.m_action = 2001;
            rows.m_address = "user" + std::to_string(i) + "@example.org";
            rows.m_subject = "subject " + std::to_string(i);
            rows.Update();
        }
    }

    // Opens its own record set, so the result doesn't depend on the position or pending edit of
    // the set under test. Open already stands on the first row, which is why the loop reads m_id
    // before it moves; with no rows, IsEOF is true at once and the list is empty.
    std::vector<long> Ids(const std::string& sql)
    {
        CRowSet rows(&m_database);
        rows.Open(DAO_OPEN_DYNASET, sql);
        std::vector<long> ids;
        for (; !rows.IsEOF(); rows.MoveNext())
            ids.push_back(rows.m_id);
        return ids;
    }

    CTempHome m_home;
    std::string m_path = m_home / "form.mdb";
    CDaoDatabase m_database;
};

TEST_F(RecordSet, NewRowsKeepUnsetFieldsNullAndWriteWhatWasSet)
{
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_DEFAULT, "SELECT * FROM Data");
    EXPECT_TRUE(rows.IsBOF() && rows.IsEOF());
    rows.AddNew();
    EXPECT_EQ(rows.GetEditMode(), DAO_EDIT_ADD);
    // Zero counts as a value that was set. These two assignments must be stored as 0, while
    // e_RspWdMatch, which nothing assigns, must stay Null; a check for "differs from 0" would mix
    // the two up.
    rows.m_action = 0;
    rows.m_reminders = 0;
    rows.m_date = CDateTime::FromParts(2024, 5, 1, 8, 15, 30);
    rows.m_address = "ann@example.org";
    rows.m_map = {1, 2, 3};
    rows.Update();
    EXPECT_EQ(rows.GetEditMode(), DAO_EDIT_NONE);
    // Update doesn't move to the added row, so the test has to go there before the members show
    // what was stored.
    rows.MoveLast();

    EXPECT_EQ(rows.m_id, 1);
    EXPECT_EQ(rows.GetFieldValue("e_Action"), CVariant(0));
    EXPECT_EQ(rows.GetFieldValue("e_CntRem"), CVariant(0));
    EXPECT_EQ(rows.m_date, CDateTime::FromParts(2024, 5, 1, 8, 15, 30));
    EXPECT_EQ(rows.m_map, (ByteArray{1, 2, 3}));
    EXPECT_EQ(rows.GetFieldValue("e_ActionDone"), CVariant(false)) << "required Booleans default to false";
    EXPECT_TRUE(rows.GetFieldValue("Q1").IsNull()) << "an answer is Null until it is given";
    EXPECT_TRUE(rows.GetFieldValue("e_Subject").IsNull());
    EXPECT_TRUE(rows.GetFieldValue("e_RspWdMatch").IsNull());
    EXPECT_TRUE(rows.IsFieldNull(&rows.m_subject));
    EXPECT_FALSE(rows.IsFieldNull(&rows.m_address));
}

TEST_F(RecordSet, EditWritesMembersAndFieldsAndCancelRestores)
{
    AddRows(2);
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
    rows.Edit();
    rows.m_subject = "changed";
    // Q3 has no bound member, so it is set by name. Both ways of writing feed the same edit, and
    // one Update stores them together.
    rows.SetFieldValue("Q3", 42);
    EXPECT_EQ(rows.GetFieldValue("e_Subject"), CVariant("changed")) << "the edit buffer";
    rows.Update();
    rows.MoveNext();
    rows.Edit();
    rows.m_subject = "dropped";
    // Cancelling must also put the bound member back, not just drop the buffer; otherwise
    // m_subject would go on showing "dropped" for a row that still holds "subject 2".
    rows.CancelUpdate();
    EXPECT_EQ(rows.m_subject, "subject 2");

    // Requery runs the query again and returns to the first row, so the values below come from the
    // database and not from the members left by the edit.
    rows.Requery();
    EXPECT_EQ(rows.m_subject, "changed");
    EXPECT_EQ(rows.GetFieldValue("Q3"), CVariant(42));
    rows.MoveNext();
    EXPECT_EQ(rows.m_subject, "subject 2");

    // A Null counter stays Null unless told otherwise.
    rows.Edit();
    EXPECT_TRUE(rows.IsFieldNull(&rows.m_reminders));
    // The member already holds 0, so assigning 0 could not be told from leaving it alone. Clearing
    // the Null mark is what makes Update write the 0.
    rows.SetFieldNull(&rows.m_reminders, false);
    rows.Update();
    EXPECT_EQ(rows.GetFieldValue("e_CntRem"), CVariant(0));
    EXPECT_THROW(rows.Update(), CDaoException) << "no edit in progress";
}

// Setting m_done makes each row fail the condition it was selected by. The walk still has to reach
// ids 1 to 5, since the set of rows is fixed at open; if the query were evaluated live, rows would
// slip out from under the position and some would be skipped.
TEST_F(RecordSet, ADynasetVisitsEachRowOnceWhileRowsLeaveItsFilter)
{
    AddRows(5);
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM data  where (not e_actiondone)");
    EXPECT_EQ(rows.GetRecordCount(), 5);
    std::vector<long> visited;
    while (!rows.IsEOF()) {
        rows.Edit();
        rows.m_done = true;
        rows.Update();
        // Read after Update to show that the record set still stands on the row it has just
        // changed, although that row no longer matches.
        visited.push_back(rows.m_id);
        rows.MoveNext();
    }
    EXPECT_EQ(visited, (std::vector<long>{1, 2, 3, 4, 5}));
    // Only now is the condition applied again, and with all five rows done, none is left.
    rows.Requery();
    EXPECT_EQ(rows.GetRecordCount(), 0);
}

// The keys are fixed at open but the contents are fetched on arrival. Positions 0 to 3 hold ids 1
// to 4 throughout, even after id 2 is deleted through another connection.
TEST_F(RecordSet, RowsAreReadWhenVisited)
{
    AddRows(4);
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");

    CDaoDatabase other;
    other.Open(m_path);
    other.Execute("UPDATE Data SET e_Subject = 'fresh' WHERE e_Id = 3");
    other.Execute("DELETE FROM Data WHERE e_Id = 2");

    rows.MoveNext();
    EXPECT_EQ(rows.m_id, 3) << "the deleted row is passed over";
    EXPECT_EQ(rows.m_subject, "fresh");
    EXPECT_EQ(rows.GetRecordCount(), 4) << "the keys were fetched at open";
    // Positions count from 0, so this is the slot of the deleted id 2. Moves pass over it, but
    // going there directly is allowed: the set then reports a deleted row, and reading a field
    // fails with its own error code.
    rows.SetAbsolutePosition(1);
    EXPECT_TRUE(rows.IsDeleted());
    try {
        rows.GetFieldValue("e_Addr");
        ADD_FAILURE();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, DAO_ERROR_RECORD_DELETED);
    }
    rows.SetAbsolutePosition(3);
    EXPECT_EQ(rows.m_id, 4);
    EXPECT_EQ(rows.GetAbsolutePosition(), 3);
    rows.MovePrev();
    EXPECT_EQ(rows.m_id, 3);
    // From id 3 at position 2, the backward move skips the deleted slot as well and lands on id 1.
    rows.MovePrev();
    EXPECT_EQ(rows.m_id, 1);
}

// Two connections hold open edits of row 1 while a third record set adds a row. The updates finish
// in a different order from the edits, so an edit that kept the file locked from Edit to Update
// would make one of them fail.
TEST_F(RecordSet, PendingEditsOnOneFileDoNotLockEachOtherOut)
{
    AddRows(2);
    CDaoDatabase second;
    second.Open(m_path);
    CRowSet first(&m_database), other(&second), third(&m_database);
    first.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
    other.Open(DAO_OPEN_TABLE, "Data");
    third.Open(DAO_OPEN_TABLE, "Data");

    first.Edit();
    first.m_subject = "from the first";
    other.Edit();
    other.m_name = "from the other";
    third.AddNew();
    third.m_address = "new@example.org";
    third.Update();
    other.Update();
    // Runs last, with a name read before the other set stored its own. Writing the whole row here
    // would put the old name back; writing only changed columns keeps both changes.
    first.Update();

    CRowSet check(&m_database);
    check.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data WHERE e_Id = 1");
    EXPECT_EQ(check.m_subject, "from the first");
    EXPECT_EQ(check.m_name, "from the other") << "each update wrote only what it changed";
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 2, 3}));
}

TEST_F(RecordSet, AnIdIsNeverGivenOutTwice)
{
    AddRows(3);
    m_database.Execute("DELETE FROM Data WHERE e_Id = 3");
    AddRows(1);
    // Id 3 was the highest when it was deleted, yet the next row gets 4. Taking the highest
    // remaining id plus one would have given 3 again.
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 2, 4}));

    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_TABLE, "Data");
    rows.AddNew();
    rows.m_id = 100; // a late reply to a row that is gone keeps its id
    rows.Update();
    // The counter must move past an id that was set by hand: after 100 the next one is 101, not 5.
    rows.AddNew();
    rows.Update();
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 2, 4, 100, 101}));
}

TEST_F(RecordSet, TextsLongerThanTheirFieldAreRefused)
{
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_TABLE, "Data");
    rows.AddNew();
    try {
        // SetFieldValue checks the length at once, here 121 characters against a limit of 120.
        // Assigning a bound member can't check anything, so a name that is too long shows up only
        // at Update.
        rows.SetFieldValue("e_Addr", std::string(121, 'a'));
        ADD_FAILURE();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, DAO_ERROR_TOO_LONG);
    }
    rows.m_address = std::string(120, 'a');
    rows.m_name = std::string(41, 'n');
    EXPECT_THROW(rows.Update(), CDaoException);
    EXPECT_EQ(rows.GetRecordCount(), 0) << "nothing was written";
    EXPECT_THROW(m_database.Execute("INSERT INTO Data (e_User) VALUES ('123456789012345678901')"), CDaoException)
        << "the file itself keeps the size";

    // The refused Update leaves the added row pending. Shortening the name to 40 is enough for the
    // next Update to succeed, with no second AddNew.
    rows.m_name = std::string(40, 'n');
    rows.Update();
    EXPECT_EQ(rows.GetRecordCount(), 1);

    CDaoTableDef table(&m_database);
    table.Create("Sized");
    table.CreateField(Field("Unsized", DAO_TEXT, 0));
    table.Append();
    // A text field created with size 0 gets the largest size, 255. The two inserts below test that
    // limit from both sides with plain SQL.
    EXPECT_EQ(table.GetFieldInfo("Unsized").m_lSize, 255);
    m_database.Execute("INSERT INTO Sized (Unsized) VALUES ('" + std::string(255, 'x') + "')");
    EXPECT_THROW(m_database.Execute("INSERT INTO Sized (Unsized) VALUES ('" + std::string(256, 'x') + "')"),
                 CDaoException);
}

TEST_F(RecordSet, SeekFindsARowByTheCurrentIndex)
{
    AddRows(3);
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_TABLE, "[data]");
    rows.SetCurrentIndex("e_addr");
    // The key differs from the stored address in case, and index names are matched without regard
    // to case too.
    EXPECT_TRUE(rows.Seek("=", CVariant("USER2@example.org")));
    EXPECT_EQ(rows.m_id, 2);
    rows.MoveNext();
    EXPECT_EQ(rows.m_id, 3);
    EXPECT_FALSE(rows.Seek("=", CVariant("nobody@example.org")));
    EXPECT_EQ(rows.m_id, 3) << "a failed seek stays";
    // A key longer than the field can hold is simply not found; it doesn't raise the error that
    // storing such a text would.
    EXPECT_FALSE(rows.Seek("=", CVariant(std::string(300, 'x'))));

    rows.SetCurrentIndex("e_id");
    EXPECT_TRUE(rows.Seek("=", CVariant(1)));
    EXPECT_EQ(rows.m_address, "user1@example.org");

    // A row that another record set added after this one opened.
    CRowSet other(&m_database);
    other.Open(DAO_OPEN_TABLE, "Data");
    other.AddNew();
    other.m_address = "late@example.org";
    other.Update();
    EXPECT_TRUE(rows.Seek("=", CVariant(4)));
    EXPECT_EQ(rows.m_address, "late@example.org");

    try {
        rows.SetCurrentIndex("e_nothing");
        ADD_FAILURE();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, CDaoException::ITEM_NOT_FOUND);
    }
    // An index and Seek belong to table-type sets. A dynaset refuses both, even when it is opened
    // on the bare table name.
    CRowSet dynaset(&m_database);
    dynaset.Open(DAO_OPEN_DYNASET, "Data");
    EXPECT_THROW(dynaset.SetCurrentIndex("e_id"), CDaoException);
    EXPECT_THROW(dynaset.Seek("=", CVariant(1)), CDaoException);
}

TEST_F(RecordSet, MovesReportTheEnds)
{
    CRowSet rows(&m_database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
    // Even MoveFirst and MoveLast fail on an empty set, so callers have to check IsEOF before
    // moving.
    for (auto move :
         {&CDaoRecordset::MoveFirst, &CDaoRecordset::MoveLast, &CDaoRecordset::MoveNext, &CDaoRecordset::MovePrev}) {
        try {
            (rows.*move)();
            ADD_FAILURE();
        } catch (const CDaoException& e) {
            EXPECT_EQ(e.m_errorCode, DAO_ERROR_NO_CURRENT_RECORD);
        }
    }
    rows.Close();
    AddRows(3);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data ORDER BY e_Id DESC");
    EXPECT_EQ(rows.m_id, 3);
    rows.MoveLast();
    EXPECT_EQ(rows.m_id, 1);
    // Stepping off the last row is allowed once and leads to the end; only a further move from
    // there throws.
    rows.MoveNext();
    EXPECT_TRUE(rows.IsEOF());
    EXPECT_FALSE(rows.IsBOF());
    EXPECT_THROW(rows.MoveNext(), CDaoException);

    // After adding, the record set stands where it stood; the new row comes last.
    rows.MoveFirst();
    rows.AddNew();
    rows.m_address = "fourth@example.org";
    rows.Update();
    EXPECT_EQ(rows.m_id, 3);
    // The new row isn't sorted in. The set was opened in descending order and now runs 3, 2, 1, 4
    // until it is queried again.
    rows.MoveLast();
    EXPECT_EQ(rows.m_id, 4);
    EXPECT_EQ(rows.GetRecordCount(), 4);

    // Deleting leaves no current row; the next move goes on after it.
    rows.MoveFirst();
    rows.MoveNext();
    // The current row is id 2, the second in descending order, so the next move leads to id 1.
    rows.Delete();
    EXPECT_THROW(rows.GetFieldValue("e_Id"), CDaoException);
    rows.MoveNext();
    EXPECT_EQ(rows.m_id, 1);
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 3, 4}));
}

TEST_F(RecordSet, FieldsAreReachedByNameAndPosition)
{
    AddRows(1);
    // The base class is used without bound members, so everything here goes through field names
    // and positions.
    CDaoRecordset rows(&m_database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT e_Id, e_Addr AS Address, e_CntRem + 1 AS Next FROM Data");
    ASSERT_EQ(rows.GetFieldCount(), 3);
    const CDaoFieldInfo address = rows.GetFieldInfo("address");
    EXPECT_EQ(address.m_nType, DAO_TEXT);
    EXPECT_EQ(address.m_lSize, 120);
    EXPECT_EQ(address.m_strSourceField, "e_Addr");
    EXPECT_EQ(rows.GetFieldInfo(0).m_lAttributes, DAO_AUTO_INCREMENT);
    EXPECT_EQ(rows.GetFieldValue(1), CVariant("user1@example.org"));
    EXPECT_EQ(rows.GetFieldValue("[Address]"), CVariant("user1@example.org"));
    // e_CntRem was never set, and Null plus 1 is Null, not 1.
    EXPECT_TRUE(rows.GetFieldValue("Next").IsNull());
    rows.Edit();
    rows.SetFieldValue("Address", "renamed@example.org");
    // The refusal doesn't end the edit: the Address set before it is still stored by Update,
    // through its alias to e_Addr.
    EXPECT_THROW(rows.SetFieldValue("Next", 3), CDaoException) << "a computed field can't be set";
    rows.Update();
    EXPECT_EQ(rows.GetFieldValue(1), CVariant("renamed@example.org"));
    try {
        rows.GetFieldValue("e_Nothing");
        ADD_FAILURE();
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, CDaoException::ITEM_NOT_FOUND);
    }
}

TEST_F(RecordSet, AFilterAndASortApplyAtOpenAndRequery)
{
    AddRows(4);
    CRowSet rows(&m_database);
    rows.m_strFilter = "e_Id > 1";
    rows.m_strSort = "e_Id DESC";
    // The filter is added to the condition already in the SQL. Ids below 4 and above 1 leave 2 and
    // 3, and the sort turns them round.
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM data WHERE e_Id < 4");
    std::vector<long> ids;
    for (; !rows.IsEOF(); rows.MoveNext())
        ids.push_back(rows.m_id);
    EXPECT_EQ(ids, (std::vector<long>{3, 2}));
    rows.m_strFilter = "not e_ActionDone AND e_Addr LIKE '*1@*'";
    rows.m_strSort.clear();
    rows.Requery();
    EXPECT_EQ(rows.GetRecordCount(), 1);
    EXPECT_EQ(rows.m_id, 1);
}

TEST_F(RecordSet, TransactionsNestAndRollBack)
{
    m_database.BeginTrans();
    AddRows(2);
    m_database.BeginTrans();
    m_database.Execute("DELETE FROM Data WHERE e_Id = 1");
    // Undoes only the inner delete. The two added rows belong to the outer transaction and remain
    // for its commit.
    m_database.Rollback();
    m_database.CommitTrans();
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 2}));

    m_database.BeginTrans();
    AddRows(2);
    m_database.Rollback();
    EXPECT_EQ(Ids("SELECT * FROM Data"), (std::vector<long>{1, 2}));
    // The rollback closed the last open transaction, so there is nothing to commit.
    EXPECT_THROW(m_database.CommitTrans(), CDaoException);
}

} // namespace
