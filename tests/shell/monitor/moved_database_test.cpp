// The form database is the operator's file: while the program runs it may be deleted, replaced by another copy,
// restored from a backup or made read-only. Each cycle works on the file that is at the form's path then, says
// what is really wrong with it when it cannot, and loses and repeats nothing.

#include "engine/database/data_set.h"
#include "tests/shell/monitor/monitor_fixture.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> RECIPIENTS = {"ann@example.org", "bob@example.org"};

long CountRows(const std::vector<std::string>& rows, const std::string& part)
{
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(part) != std::string::npos; });
}

// Root passes every permission check of the file system. While this lives, the calling thread (the program's one
// thread) meets file modes as any user does; for an ordinary user it changes nothing.
class COwnPermissionsOnly
{
public:
    COwnPermissionsOnly()
    {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            throw std::runtime_error("no capabilities");
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        if (syscall(SYS_capset, &m_header, reduced) != 0)
            throw std::runtime_error("capabilities not dropped");
        m_dropped = true;
    }
    ~COwnPermissionsOnly()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    COwnPermissionsOnly(const COwnPermissionsOnly&) = delete;
    COwnPermissionsOnly& operator=(const COwnPermissionsOnly&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

class MovedDatabase : public MonitorFixture
{
public:
    MovedDatabase() : m_pop(MadeFolder(m_home / "pop"), {}), m_smtp(MadeFolder(m_home / "smtp"), {})
    {
        UseTestServers(m_app.m_defaultPrefs.m_mail.m_mail, m_pop.Address(), m_smtp.Address());
        m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    }

    std::string Boxes() const
    {
        std::string texts;
        for (const CNotifications::Box& box : m_boxes.m_boxes)
            texts += box.text + "\n";
        return texts;
    }

    // A run as the operator's own user, whose file modes bind.
    bool RunAsOperator(CPollView& monitor)
    {
        const COwnPermissionsOnly operatorsRights;
        return RunAndWait(monitor);
    }

    CPopServer m_pop;
    CSmtpServer m_smtp;
};

using FileStep = std::function<void(const std::string& database, const std::string& backup)>;

constexpr fs::perms READ_ONLY_FILE = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms READ_ONLY_FOLDER =
    READ_ONLY_FILE | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
constexpr fs::perms OWN_FILE = fs::perms::owner_read | fs::perms::owner_write;

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

struct FileChange
{
    const char* name;
    // Done to the database file between two runs, and what the operator does about it before the next one.
    FileStep change;
    FileStep mend;
    // What the run in between says; empty when it does its work.
    const char* said;
};

const FileChange CHANGES[] = {
    {"Deleted", [](const std::string& database, const std::string&) { fs::remove(database); },
     [](const std::string& database, const std::string& backup) { fs::copy_file(backup, database); },
     "the file is not there; it was deleted or moved away"},
    {"ReplacedByAnotherCopy",
     [](const std::string& database, const std::string& backup) {
         fs::copy_file(backup, database + ".new");
         fs::rename(database + ".new", database);
     },
     nullptr, ""},
    {"RestoredFromABackup",
     [](const std::string& database, const std::string& backup) {
         fs::copy_file(backup, database, fs::copy_options::overwrite_existing);
     },
     nullptr, ""},
    {"MadeReadOnly", [](const std::string& database, const std::string&) { fs::permissions(database, READ_ONLY_FILE); },
     [](const std::string& database, const std::string&) { fs::permissions(database, OWN_FILE); },
     "the file is read-only"},
    {"FolderMadeReadOnly",
     [](const std::string& database, const std::string&) { fs::permissions(FolderOf(database), READ_ONLY_FOLDER); },
     [](const std::string& database, const std::string&) { fs::permissions(FolderOf(database), fs::perms::all); },
     "its folder is read-only"},
};

class DatabaseChange : public MovedDatabase, public ::testing::WithParamInterface<FileChange>
{
};

TEST_P(DatabaseChange, IsToldForWhatItIsAndLosesAndRepeatsNothing)
{
    const FileChange& c = GetParam();
    MadeFolder(m_home / "forms");
    CQuorinDoc& staff = OpenLockedForm("forms/Staff", RECIPIENTS);
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAsOperator(monitor));
    ASSERT_EQ(m_smtp.Received().size(), RECIPIENTS.size());
    m_smtp.ForgetReceived();
    const std::string database = staff.m_qnDoc.GetCompanionPath(PATH_DATABASE);
    const std::string backup = m_home / "backup.mdb";
    fs::copy_file(database, backup);
    m_pop.AddMessage(Reply("ann@example.org", KeyedReply("STAFF", 1, "Leeds")));
    m_pop.AddMessage(Reply("bob@example.org", KeyedReply("STAFF", 2, "York")));

    c.change(database, backup);
    ASSERT_TRUE(RunAsOperator(monitor));
    const std::string boxes = Boxes();
    if (*c.said) {
        EXPECT_NE(boxes.find("'" + database + "'"), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(std::string(": ") + c.said + "."), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find("No such file"), std::string::npos) << boxes;
        if (std::string(c.name) == "Deleted") {
            EXPECT_EQ(boxes.find("read-only"), std::string::npos) << boxes;
        }
        EXPECT_EQ(m_pop.Messages().size(), 2u) << "the replies wait in the mailbox";
        EXPECT_TRUE(m_smtp.Received().empty());
        m_boxes.m_boxes.clear();
        c.mend(database, backup);
        ASSERT_TRUE(RunAsOperator(monitor));
    }
    EXPECT_EQ(Boxes(), "");
    const std::vector<std::string> rows = Rows(monitor);
    EXPECT_EQ(CountRows(rows, "2|STAFF|Received: Initial|"), 2) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "1|STAFF|Sent Verification|"), 2) << ::testing::PrintToString(rows);
    EXPECT_TRUE(m_pop.Messages().empty());

    // Nothing is left to do: a further run sends and stores nothing.
    m_smtp.ForgetReceived();
    ASSERT_TRUE(RunAsOperator(monitor));
    EXPECT_EQ(Rows(monitor), std::vector<std::string>{"0||Started|||-1"});
    EXPECT_TRUE(m_smtp.Received().empty());
    EXPECT_EQ(RowCounters(staff), (std::vector<std::string>{"ann@example.org 1 1 2", "bob@example.org 1 1 2"}));
    EXPECT_EQ(Boxes(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, DatabaseChange, ::testing::ValuesIn(CHANGES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
