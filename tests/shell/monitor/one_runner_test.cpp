// A form whose mail another program runs is left alone by this one's cycle, and the list says so once; when that
// program lets go, the next run takes the form.

#include "platform/core/file_lock.h"
#include "tests/shell/monitor/monitor_fixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int WAIT_LIMIT_MS = 30000;

class OneRunner : public MonitorFixture
{
public:
    OneRunner() : m_mail(m_home, {"Work"}) { UseLocalMail("Work"); }

    // The list's rows that tell that the form is run elsewhere.
    long RunElsewhereRows(CPollView& monitor) const
    {
        const std::string told = "3|STAFF|Not Processed||Run by another Quorin (process " + std::to_string(getpid());
        const std::vector<std::string> rows = Rows(monitor);
        return std::count_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(told); });
    }

    CTestMailFolders m_mail;
};

TEST_F(OneRunner, AFormRunElsewhereIsLeftAloneAndToldOnceUntilItsHolderLetsGo)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org"});
    CQuorinDoc& visits = OpenLockedForm("Visits", {"carl@example.org"});
    // Another program's hold on the form: another open of its lock file.
    CFileLock elsewhere;
    ASSERT_TRUE(elsewhere.TryTake(staff.m_qnDoc.GetCycleLockPath()).taken);
    CPollView& monitor = OpenMonitor();

    // The operator's Run: the other form is mailed, this one is left as it was, and the list says why.
    Click(monitor, "1202"); // and every minute after
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(DataRows(staff), std::vector<std::string>{"ann@example.org 2001 due 0"});
    EXPECT_EQ(DataRows(visits), std::vector<std::string>{"carl@example.org 2001 done 1"});
    EXPECT_EQ(RunElsewhereRows(monitor), 1) << testing::PrintToString(Rows(monitor));

    // The automatic runs after it go on with the other form, and do not say it again.
    int sent = 1;
    for (const char* address : {"dora@example.org", "emil@example.org"}) {
        AddRecipients(visits, {address});
        m_clock.Pass(61);
        ++sent;
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_mail.OutboxCount("Work") == sent && monitor.Cycle().IsWaiting(); },
                                    WAIT_LIMIT_MS));
        EXPECT_EQ(RunElsewhereRows(monitor), 1) << testing::PrintToString(Rows(monitor));
    }
    EXPECT_EQ(DataRows(staff), std::vector<std::string>{"ann@example.org 2001 due 0"});
    Click(monitor, "1203"); // Stop
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << "the other form ran";

    elsewhere.Release();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(DataRows(staff), std::vector<std::string>{"ann@example.org 2001 done 1"});
    EXPECT_EQ(m_mail.OutboxCount("Work"), 4);
    // From now on the form is this program's, until it closes it.
    EXPECT_FALSE(elsewhere.TryTake(staff.m_qnDoc.GetCycleLockPath()).taken);
    CloseForm(staff);
    EXPECT_TRUE(elsewhere.TryTake(m_home / "staff.mdb.lock").taken);
}

} // namespace
