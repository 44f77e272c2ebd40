/*
 * Exercises the database engine through the files it makes: the tests write tables and rows with
 * the DAO classes, then check them by opening the file again or by running plain SQLite statements
 * on it. The fixture gives each test a temporary home and a database path. Conditions that would
 * upset the test program itself, a full disk or dropped privileges, are set up in a forked child
 * that reports its outcome as text over a pipe. A lock held by another program is played by an
 * sqlite3 shell.
 */
#include "platform/core/exceptions.h"
#include "platform/database/dao_recordset.h"
#include "tests/platform/database/data_table.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>

namespace {

// Only e_Addr is set, so the other columns keep their default, Null or automatic number. The
// recordset closes on return, leaving the database to the caller.
void AddRow(CDaoDatabase& database, const std::string& address)
{
    CDaoRecordset rows(&database);
    rows.Open(DAO_OPEN_TABLE, "Data");
    rows.AddNew();
    rows.SetFieldValue("e_Addr", address);
    rows.Update();
}

// Opens the file in a database object of its own, so the count comes from what is stored and not
// from an object that wrote it.
long RowCount(const std::string& path)
{
    CDaoDatabase database;
    database.Open(path);
    return database.GetTableDefInfo("Data").m_lRecordCount;
}

// Runs the action in a child process and hands back what it wrote to the pipe: a test may lower the child's
// limits or drop its privileges without touching the test program.
std::string InChild(const std::function<std::string()>& action)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string result;
        // Errors become text here, so that they reach the parent instead of unwinding into the
        // child's copy of the test program. A database error begins with its code and a space,
        // which the callers compare.
        try {
            result = action();
        } catch (const CDaoException& e) {
            result = std::to_string(e.m_errorCode) + " " + e.m_description;
        } catch (const std::exception& e) {
            result = std::string("other ") + e.what();
        }
        (void)!write(pipeEnds[1], result.data(), result.size());
        // Ends the child at once, without unwinding the copied fixture or flushing output buffers
        // inherited from the parent; both remain the parent's business.
        _exit(0);
    }
    // The parent has to close its own copy of the write end: read reports the end of the data only
    // when no writer is left, so the loop below would otherwise never finish.
    close(pipeEnds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained. A child whose result fills the pipe blocks until
    // someone reads it, so waiting first could leave both processes stuck.
    waitpid(child, &status, 0);
    return result;
}

class DatabaseFile : public ::testing::Test
{
protected:
    // Declared before m_path, which is built from it; members are initialised in the order of
    // their declaration.
    CTempHome m_home;
    std::string m_path = m_home / "form.mdb";
};

TEST_F(DatabaseFile, IsAnOrdinarySqliteDatabase)
{
    {
        // The objects that write are closed at the end of this scope, before the file is examined
        // from outside.
        CDaoDatabase database;
        database.Create(m_path);
        CreateDataTable(database);
        CDaoTableDef prices(&database);
        prices.Create("Prices");
        prices.CreateField(Field("Amount", DAO_CURRENCY));
        prices.CreateField(Field("Small", DAO_SINGLE));
        prices.CreateField(Field("Count", DAO_INTEGER));
        prices.Append();
        CDaoRecordset rows(&database);
        rows.Open(DAO_OPEN_TABLE, "Data");
        rows.AddNew();
        // The byte EB is an e with diaeresis in the single-byte text used by the program; the file
        // holds it as UTF-8, the bytes C3 AB.
        rows.SetFieldValue("e_Addr", "Zo\xEB@example.org");
        rows.SetFieldValue("e_ActionDone", true);
        // Stored dates have whole seconds, so 14:30:09.4 is kept as 14:30:09.
        rows.SetFieldValue("e_Dt", CDateTime::FromParts(2024, 3, 5, 14, 30, 9).AddSeconds(0.4));
        rows.SetFieldValue("e_RspWdMatch", 87.5);
        rows.Update();
        CDaoRecordset amounts(&database);
        amounts.Open(DAO_OPEN_TABLE, "Prices");
        amounts.AddNew();
        // Currency keeps four decimals: 12.34567 is stored as 12.3457.
        amounts.SetFieldValue("Amount", 12.34567);
        amounts.Update();
    }
    // True is stored as -1, the unset required e_DataGood as 0 and the unset nullable Q1 as Null,
    // which prints as nothing after the last bar.
    EXPECT_EQ(RunSqlite(m_path, "SELECT e_Id, e_Addr, e_ActionDone, e_DataGood, e_Dt, e_RspWdMatch, Q1 FROM Data"),
              "1|Zo\xC3\xAB@example.org|-1|0|2024-03-05 14:30:09|87.5|\n");
    EXPECT_EQ(RunSqlite(m_path, "SELECT Amount FROM Prices"), "12.3457\n");
    EXPECT_EQ(RunSqlite(m_path, "PRAGMA page_size; PRAGMA journal_mode; PRAGMA integrity_check"),
              "16384\ndelete\nok\n");
    // Column numbers start at 0, so this compares the thirteen columns from e_Id to e_Name.
    EXPECT_EQ(RunSqlite(m_path, "SELECT group_concat(type, ' ') FROM pragma_table_info('Data') WHERE cid < 13"),
              "INTEGER INTEGER INTEGER BOOLEAN BOOLEAN BOOLEAN BOOLEAN BOOLEAN DOUBLE DATETIME VARCHAR(120) "
              "VARCHAR(80) VARCHAR(40)\n");
    // Plain SQLite finds the row under both spellings, so ignoring the case of ASCII letters is
    // part of the table's own definition and not something that the DAO classes add to a query.
    EXPECT_EQ(RunSqlite(m_path, "SELECT count(*) FROM Data WHERE e_addr = 'ZO\xC3\xAB@EXAMPLE.ORG' OR e_Addr = "
                                "'zo\xC3\xAB@example.org'"),
              "1\n");
}

TEST_F(DatabaseFile, ATableDefinitionReadsBackAsItWasMade)
{
    const std::vector<CDaoFieldInfo> fields = {
        Field("ID", DAO_LONG, 4, true, DAO_AUTO_INCREMENT),
        Field("Flag", DAO_BOOLEAN, 1, true),
        Field("Tiny", DAO_BYTE, 1),
        Field("Short", DAO_INTEGER, 2),
        Field("Money", DAO_CURRENCY, 8),
        Field("Single", DAO_SINGLE, 4),
        Field("Double", DAO_DOUBLE, 8),
        Field("When", DAO_DATE, 8),
        Field("Name", DAO_TEXT, 32, true),
        Field("Image", DAO_LONG_BINARY),
        Field("Notes", DAO_MEMO),
    };
    {
        CDaoDatabase database;
        database.Create(m_path);
        CDaoTableDef table(&database);
        table.Create("Questions");
        for (const CDaoFieldInfo& field : fields)
            table.CreateField(field);
        CDaoIndexInfo pair;
        pair.m_strName = "NameWhen";
        pair.m_fields = {{"Name", false}, {"When", true}};
        pair.m_bUnique = true;
        // An index may be given before Append, as here, or added to the finished table, as the
        // primary key is below. Both ways have to read back alike.
        table.CreateIndex(pair);
        table.Append();
        CDaoIndexInfo primary;
        primary.m_strName = "PrimaryKey";
        primary.m_fields = {{"ID", false}};
        primary.m_bPrimary = true;
        primary.m_bRequired = true;
        primary.m_bIgnoreNulls = true;
        table.CreateIndex(primary);
    }
    CDaoDatabase database;
    database.Open(m_path);
    CDaoTableDef table(&database);
    // Names are found whatever their case, and the name reported is the one the table was made
    // with.
    table.Open("questions");
    EXPECT_EQ(table.GetName(), "Questions");
    ASSERT_EQ(table.GetFieldCount(), static_cast<int>(fields.size()));
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        const CDaoFieldInfo field = table.GetFieldInfo(i);
        const CDaoFieldInfo& made = fields[static_cast<std::size_t>(i)];
        EXPECT_EQ(field.m_strName, made.m_strName);
        EXPECT_EQ(field.m_nType, made.m_nType) << made.m_strName;
        EXPECT_EQ(field.m_lSize, made.m_lSize) << made.m_strName;
        EXPECT_EQ(field.m_lAttributes, made.m_lAttributes) << made.m_strName;
        EXPECT_EQ(field.m_bRequired, made.m_bRequired) << made.m_strName;
        EXPECT_EQ(field.m_nOrdinalPosition, i);
        // Field doesn't set this property; it follows from the type, and text and memo columns
        // alone have it.
        EXPECT_EQ(field.m_bAllowZeroLength, made.m_nType == DAO_TEXT || made.m_nType == DAO_MEMO);
    }
    ASSERT_EQ(table.GetIndexCount(), 2);
    const CDaoIndexInfo pair = table.GetIndexInfo("namewhen");
    EXPECT_EQ(pair.m_strName, "NameWhen");
    ASSERT_EQ(pair.m_fields.size(), 2U);
    EXPECT_EQ(pair.m_fields[1].m_strName, "When");
    EXPECT_TRUE(pair.m_fields[1].m_bDescending);
    EXPECT_TRUE(pair.m_bUnique);
    EXPECT_FALSE(pair.m_bPrimary);
    // Indexes are numbered in the order they were made: NameWhen is 0 and PrimaryKey is 1.
    const CDaoIndexInfo primary = table.GetIndexInfo(1);
    EXPECT_EQ(primary.m_strName, "PrimaryKey");
    EXPECT_TRUE(primary.m_bPrimary && primary.m_bRequired && primary.m_bIgnoreNulls);

    for (auto absent : std::vector<std::function<void()>>{
             [&] { table.GetFieldInfo("Nothing"); }, [&] { table.GetIndexInfo("Nothing"); },
             [&] { table.GetFieldInfo(99); }, [&] { database.GetTableDefInfo("Nothing"); },
             [&] { database.DeleteTableDef("Nothing"); }, [&] { CDaoTableDef(&database).Open("Nothing"); }}) {
        // A call that returns normally runs into the failure on the next line. Missing names and a
        // position past the end share one error code.
        try {
            absent();
            ADD_FAILURE();
        } catch (const CDaoException& e) {
            EXPECT_EQ(e.m_errorCode, CDaoException::ITEM_NOT_FOUND);
        }
    }
}

TEST_F(DatabaseFile, IndexNamesBelongToTheirTableAcrossRenames)
{
    CDaoDatabase database;
    database.Create(m_path);
    CreateDataTable(database, "DataTEMP");
    CDaoTableDef work(&database);
    work.Open("DataTEMP");
    // SQLite wants index names to be unique in the whole database, while here they need be unique
    // only within a table. The renamed table keeps its seven indexes, and a second DataTEMP can
    // then be made with the same seven names, which gives the 14 counted below.
    work.SetName("Data");
    CreateDataTable(database, "DataTEMP");

    for (const char* name : {"Data", "DataTEMP"}) {
        CDaoTableDef table(&database);
        table.Open(name);
        EXPECT_EQ(table.GetIndexCount(), 7) << name;
        EXPECT_EQ(table.GetIndexInfo("e_Addr").m_fields.front().m_strName, "e_Addr") << name;
    }
    EXPECT_EQ(RunSqlite(m_path, "SELECT count(*) FROM sqlite_schema WHERE type = 'index'"), "14\n");

    CDaoTableDef again(&database);
    again.Open("Data");
    CDaoIndexInfo duplicate;
    // This name differs from e_Addr only in case and so counts as taken, although the index would
    // cover another column.
    duplicate.m_strName = "E_ADDR";
    duplicate.m_fields = {{"e_Name", false}};
    EXPECT_THROW(again.CreateIndex(duplicate), CDaoException);
}

TEST_F(DatabaseFile, ACoveringIndexStaysPrivateAndFollowsItsColumns)
{
    CDaoDatabase database;
    database.Create(m_path);
    CreateDataTable(database, "Data");
    AddRow(database, "a@example.org");
    const std::string countPrivate =
        "SELECT group_concat(name) FROM sqlite_schema WHERE type = 'index' AND name LIKE 'qn~covering%'";

    // A covering index holds every column that a query reads, so SQLite can answer from the index
    // without visiting the table's rows.
    database.KeepCoveringIndex("Data", {"e_DataGood", "e_Dt"});
    EXPECT_EQ(RunSqlite(m_path, countPrivate), "qn~covering1\n");
    // The query plan names the index SQLite chose, which shows that the index is really used and
    // not merely present.
    EXPECT_NE(
        RunSqlite(m_path, "EXPLAIN QUERY PLAN SELECT sum(e_DataGood), count(e_Dt) FROM Data").find("qn~covering1"),
        std::string::npos);
    CDaoTableDef table(&database);
    table.Open("Data");
    // The table definition still reports the seven ordinary indexes; the private one stays out of
    // the count.
    EXPECT_EQ(table.GetIndexCount(), 7);
    table.Close();

    // The same columns keep the index; other columns replace it.
    database.KeepCoveringIndex("Data", {"E_DATAGOOD", "e_dt"});
    EXPECT_EQ(RunSqlite(m_path, countPrivate), "qn~covering1\n");
    database.KeepCoveringIndex("Data", {"e_DataGood", "e_Action"});
    // The replacement takes over the freed name, so its columns have to be read to tell it from
    // the index before it.
    EXPECT_EQ(RunSqlite(m_path, "SELECT group_concat(name) FROM pragma_index_info('qn~covering1')"),
              "e_DataGood,e_Action\n");

    // A renamed table keeps its index; the new table of the old name gets one of its own.
    CDaoTableDef rename(&database);
    rename.Open("Data");
    rename.SetName("DataBACK");
    rename.Close();
    CreateDataTable(database, "Data");
    // The renamed table still holds qn~covering1, so the index of the new table takes the next
    // number.
    database.KeepCoveringIndex("Data", {"e_DataGood"});
    EXPECT_EQ(RunSqlite(m_path, countPrivate), "qn~covering1,qn~covering2\n");
    EXPECT_THROW(database.KeepCoveringIndex("Nothing", {"e_Dt"}), CDaoException);
}

TEST_F(DatabaseFile, BadFilesGiveTheEnginesError)
{
    // Gives the code of the database error that the action throws, or 0 if it throws none, and
    // insists that the error has a description.
    auto codeOf = [](const std::function<void()>& action) -> long {
        try {
            action();
        } catch (const CDaoException& e) {
            EXPECT_FALSE(e.m_description.empty());
            return e.m_errorCode;
        }
        return 0;
    };
    // One object serves all the attempts below, so a failed Open or Create has to leave it fit for
    // the next.
    CDaoDatabase database;
    EXPECT_EQ(codeOf([&] { database.Open(m_home / "missing.mdb"); }), DAO_ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(m_home / "missing.mdb")) << "opening makes no file";

    const std::string foreign = m_home / "foreign.mdb";
    // The file is long enough to hold a database header but starts with the wrong bytes, so it is
    // refused for its format and not for its length.
    std::ofstream(foreign) << std::string(4096, 'J');
    EXPECT_EQ(codeOf([&] { database.Open(foreign); }), DAO_ERROR_UNRECOGNIZED_FORMAT);
    EXPECT_FALSE(database.IsOpen());

    {
        CDaoDatabase made;
        made.Create(m_path);
        CreateDataTable(made);
        AddRow(made, "kept@example.org");
    }
    EXPECT_EQ(codeOf([&] { database.Create(m_path); }), DAO_ERROR_DATABASE_EXISTS);
    EXPECT_EQ(RowCount(m_path), 1) << "an existing file is left alone";

    const std::string damaged = m_home / "damaged.mdb";
    std::filesystem::copy_file(m_path, damaged);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 120 lies behind SQLite's 100-byte file header, so the file still passes for a
        // database. The damage falls in the first page, where the schema begins, and shows once
        // that is read.
        file.seekp(120);
        file << std::string(400, '\x7f');
    }
    // Opening and reading share one action, since the damage may be noticed at either step.
    EXPECT_EQ(codeOf([&] {
                  database.Open(damaged);
                  CDaoRecordset rows(&database);
                  rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
              }),
              DAO_ERROR_CORRUPT);
}

// Mounts a small file system of its own at the folder, in a mount namespace of this process alone.
bool MountSmallDisk(const std::string& folder)
{
    // The ids are read before unshare: in a new user namespace they have no mapping at first, and
    // these calls would return the overflow id instead.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // A privileged process can make a mount namespace directly. An ordinary user needs a user
    // namespace along with it, which grants the right to mount inside.
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Without privileges, the kernel accepts a group map only after setgroups is denied, so
        // this write goes first. The maps then turn the caller's own user and group into id 0.
        // Each temporary stream is closed at the end of its statement, so the writes take effect
        // in this order.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Mounts are made private first, so that the small disk doesn't spread to the namespace the
    // process came from.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") == 0;
}

TEST_F(DatabaseFile, AFullDiskKeepsWhatWasStored)
{
    const std::string folder = m_home / "small";
    std::filesystem::create_directory(folder);
    // The namespace change and the mount last only as long as the child, so the test program keeps
    // its own view of the file system.
    const std::string result = InChild([&] {
        if (!MountSmallDisk(folder))
            return std::string("no small disk");
        const std::string path = folder + "/form.mdb";
        {
            CDaoDatabase database;
            database.Create(path);
            CreateDataTable(database);
            AddRow(database, "kept@example.org");
        }
        std::string outcome;
        try {
            CDaoDatabase database;
            database.Open(path);
            CDaoRecordset rows(&database);
            rows.Open(DAO_OPEN_TABLE, "Data");
            rows.AddNew();
            // Two million bytes can't fit on a disk of 512 KB, whatever the first row and the
            // indexes already take.
            rows.SetFieldValue("e_Message", std::string(2000000, 'm'));
            rows.Update();
            outcome = "written";
        } catch (const CDaoException& e) {
            outcome = std::to_string(e.m_errorCode) + " " + e.m_description;
        }
        // By now the database that failed has been closed by unwinding, so the count comes from a
        // fresh opening of the file. The 1 is the row stored before the disk filled up.
        return outcome + "|" + std::to_string(RowCount(path));
    });
    if (result == "no small disk")
        GTEST_SKIP() << "this machine lets no test mount a small disk";
    EXPECT_TRUE(result.starts_with(std::to_string(DAO_ERROR_DISK_FULL) + " There is not enough space")) << result;
    EXPECT_TRUE(result.ends_with("|1")) << "the stored row is intact: " << result;
}

TEST_F(DatabaseFile, AReadOnlyFolderRefusesChangesReadably)
{
    const std::string folder = m_home / "readonly";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/form.mdb";
    {
        CDaoDatabase database;
        database.Create(path);
        CreateDataTable(database);
        AddRow(database, "kept@example.org");
    }
    using std::filesystem::perms;
    // Others may pass through the home but not list it, which lets the child reach the folder
    // after it gives up root.
    std::filesystem::permissions(m_home.Path(), perms::owner_all | perms::others_exec | perms::group_exec);
    std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::others_read |
                                             perms::others_exec | perms::group_read | perms::group_exec);
    // The file itself is writable by everyone, so the folder is the one obstacle: SQLite has to
    // create its rollback journal there before it changes the file.
    std::filesystem::permissions(path, perms::all);
    // Inside, the group is changed before the user, because a process that is no longer root can't
    // change its group.
    const std::string result = InChild([&] {
        // The folder's permissions bind only an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("can't drop privileges");
        CDaoDatabase database;
        database.Open(path);
        database.Execute("UPDATE Data SET e_Addr = 'lost@example.org'");
        return std::string("written");
    });
    // Without write access to the folder, an ordinary user couldn't delete what is in it.
    std::filesystem::permissions(folder, perms::owner_all);
    // Two codes will do, for a refusal as read-only and for a file that can't be opened; the
    // message has to name the file in both cases.
    const bool readable = result.starts_with(std::to_string(DAO_ERROR_READ_ONLY) + " ") ||
                          result.starts_with(std::to_string(DAO_ERROR_CANNOT_OPEN) + " ");
    EXPECT_TRUE(readable) << result;
    EXPECT_NE(result.find("form.mdb"), std::string::npos) << result;
    EXPECT_EQ(RunSqlite(path, "SELECT e_Addr FROM Data"), "kept@example.org\n");
}

TEST_F(DatabaseFile, AFileLockedByAnotherProgramIsWaitedForThenRefused)
{
    {
        CDaoDatabase database;
        database.Create(m_path);
        CreateDataTable(database);
        AddRow(database, "kept@example.org");
    }
    CDaoDatabase database;
    database.Open(m_path);
    CDaoRecordset rows(&database);
    // The rows are opened before the lock is taken, so that it is the later edit that meets the
    // lock and not the opening.
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");

    CProgramRunner shell({"sqlite3", "-batch", m_path});
    // The exclusive transaction stays open until ROLLBACK is sent. The word is printed after the
    // statements that take the lock, so reading it tells the test that the lock is in place. The
    // timeout lets the shell wait up to ten seconds if the file is busy.
    shell.Send(".timeout 10000\nBEGIN EXCLUSIVE;\nUPDATE Data SET e_Name = 'other';\n.print locked\n");
    ASSERT_EQ(shell.ReadLine(), "locked");
    try {
        rows.Edit();
        rows.SetFieldValue("e_Subject", "mine");
        rows.Update();
        ADD_FAILURE() << "the lock was not noticed";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, DAO_ERROR_LOCKED) << e.m_description;
        EXPECT_NE(e.m_description.find("locked by another program"), std::string::npos);
    }
    shell.Send("ROLLBACK;\n");
    shell.Finish();
    // The same recordset has to work again after the refused update, starting from a new Edit. The
    // other program's change was rolled back, so e_Name is Null in the result and the 1 confirms
    // it.
    rows.Edit();
    rows.SetFieldValue("e_Subject", "mine");
    rows.Update();
    EXPECT_EQ(RunSqlite(m_path, "SELECT e_Name IS NULL, e_Subject FROM Data"), "1|mine\n");
}

} // namespace
