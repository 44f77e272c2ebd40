/*
 * Checks the monitor's window through its controls: how they edit the poll settings and enable one
 * another, what is stored on exit, which boxes a run shows, and how the event list behaves during
 * and after a cycle. Mail goes through a local profile with Maildir folders, so sent messages are
 * counted in its outbox and no server is needed. Controls are found by their number as object name
 * and are clicked, so the program's own handlers run and the tests then read the settings or the
 * list.
 */
#include "tests/shell/monitor/monitor_fixture.h"

#include "shell/app/help_viewer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTest>

namespace {

class MonitorView : public MonitorFixture
{
public:
    // The profile's folders have to exist before the default mail settings name it, so m_mail is
    // built ahead of the call.
    MonitorView() : m_mail(m_home, {"Work"}) { UseLocalMail("Work"); }

    bool Enabled(CPollView& monitor, const char* id)
    {
        return monitor.findChild<QWidget*>(QString::fromLatin1(id))->isEnabled();
    }
    void Check(CPollView& monitor, const char* id, bool checked)
    {
        // A click toggles, so it is made only when the state differs. Clicking rather than setting
        // the state runs the handlers a user's click would.
        auto* box = monitor.findChild<QAbstractButton*>(QString::fromLatin1(id));
        if (box->isChecked() != checked)
            box->click();
    }

    CTestMailFolders m_mail;
};

TEST_F(MonitorView, FieldsEditThePollSettingsAndEnableEachOther)
{
    // Set before the monitor opens, because the spin box takes its value from the settings then.
    m_app.m_pollSettings.m_nInterval = 0;
    CPollView& monitor = OpenMonitor();
    EXPECT_EQ(monitor.findChild<QSpinBox*>("1214")->value(), 1) << "a fresh interval shows 1";
    EXPECT_FALSE(Enabled(monitor, "1214")) << "no automatic run";
    EXPECT_TRUE(Enabled(monitor, "1225"));
    EXPECT_FALSE(Enabled(monitor, "1203"));
    Check(monitor, "1234", false);
    EXPECT_FALSE(Enabled(monitor, "1225")) << "no guessing";
    Check(monitor, "1202", true);
    EXPECT_TRUE(Enabled(monitor, "1214"));

    const struct
    {
        bool read;
        bool unread;
        // Reading read mail is bit 1 and unread mail bit 2, so both together give 3 and neither
        // gives 0.
        std::int32_t flags;
    } cases[] = {{true, false, 1}, {false, true, 2}, {true, true, 3}, {false, false, 0}};
    for (const auto& c : cases) {
        Check(monitor, "1215", c.read);
        Check(monitor, "1213", c.unread);
        EXPECT_EQ(m_app.m_pollSettings.m_readFlags, c.flags) << c.read << c.unread;
    }

    // The steps above left guessing off, automatic runs on and the flags at 0, so each value
    // checked below has to change for the defaults to show.
    Click(monitor, "1201");
    EXPECT_TRUE(m_app.m_pollSettings.m_bGuessForm);
    EXPECT_FALSE(m_app.m_pollSettings.m_bAutoRun);
    EXPECT_EQ(m_app.m_pollSettings.m_readFlags, READ_UNREAD_MESSAGES);
    EXPECT_TRUE(Enabled(monitor, "1225"));
    EXPECT_FALSE(Enabled(monitor, "1214"));

    // F1 anywhere in the monitor, the event list too, opens the monitor's topic.
    EXPECT_EQ(CHelpViewer::TopicOf(WindowHelpContext(monitor.findChild<QWidget*>("1205"))), "mail_and_processing.md");
}

TEST_F(MonitorView, AnExitWithTheMonitorOpenStoresItsRectangle)
{
    CPollView& monitor = OpenMonitor();
    QWidget& frame = *m_app.m_pPollFrame;
    frame.setGeometry(30, 20, 900, 640);
    Check(monitor, "1308", false);
    m_app.ExitInstance();

    // What the next start reads.
    m_app.m_pollSettings.SetDefaults();
    m_app.LoadSettings();
    const CWindowRect& rect = m_app.m_pollSettings.m_rcWindow;
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 20);
    // The rectangle holds edges, not sizes: 30 + 900 = 930 and 20 + 640 = 660.
    EXPECT_EQ(rect.right, 930);
    EXPECT_EQ(rect.bottom, 660);
    EXPECT_FALSE(m_app.m_pollSettings.m_bSendMail);
}

TEST_F(MonitorView, RunSaysWhyItHasNothingToDo)
{
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.m_boxes[0].text, "No 'Locked' documents are open, nothing to process.");

    // Neither reading nor sending: said, and the form is processed all the same.
    OpenLockedForm("Staff", {"a@example.org"});
    Check(monitor, "1308", false);
    Check(monitor, "1213", false);
    Check(monitor, "1215", false);
    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_EQ(m_boxes.m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes.m_boxes[1].text, "No messages will be Read or Sent because no 'Mail Actions' are set.");
    EXPECT_EQ(m_boxes.m_boxes[1].type & MB_HELP, unsigned(MB_HELP));
    EXPECT_EQ(m_boxes.m_boxes[1].helpContext, 32819u);
    EXPECT_EQ(m_mail.OutboxCount("Work"), 0);
}

TEST_F(MonitorView, RunDuringACycleChangesNothingAndTheListKeepsItsLastRows)
{
    OpenLockedForm("Staff", {"a@example.org", "b@example.org", "c@example.org"});
    CPollView& monitor = OpenMonitor();
    Click(monitor, "1204");
    // One of three messages is out, so the cycle is surely under way with work left when the
    // second run is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_mail.OutboxCount("Work") == 1; }));
    const std::size_t rows = Rows(monitor).size();
    monitor.OnRun();
    EXPECT_EQ(Rows(monitor).size(), rows) << "the running cycle's list stays";
    ASSERT_TRUE(WaitForIdle(monitor));
    // One message for each recipient: the second call neither restarted the cycle nor sent
    // anything twice.
    EXPECT_EQ(m_mail.OutboxCount("Work"), 3);

    for (int i = 0; i < CPollLog::ROW_LIMIT; ++i)
        monitor.Log().Add(LOG_SENT, "STAFF", "Sent Initial", "row" + std::to_string(i), {});
    // The limit is 500, as the last row added is "row499". With the run's own rows before them the
    // list overflows, drops its oldest rows and ends with 499, the newest at index 498.
    EXPECT_EQ(monitor.Log().GetSize(), CPollLog::ROW_LIMIT - 1);
    EXPECT_EQ(monitor.Log().GetAt(CPollLog::ROW_LIMIT - 2)->m_address, "row499");
}

} // namespace
