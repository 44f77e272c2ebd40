/*
 * Breaks into a mail cycle once its first message is in the outbox, then lets the cycle come to
 * rest, runs it again and counts the messages sent by both runs together. The cycle advances while
 * the test processes events, so code that runs after a wait falls between two of its steps. Each
 * case does one thing at that point, such as closing a form, unlocking it or deleting a row. The
 * outbox folder and the recorded message boxes are the evidence.
 */
#include "engine/database/data_set.h"
#include "shell/app/commands.h"
#include "tests/shell/monitor/monitor_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// An upper limit, not a delay: the wait ends as soon as its condition holds.
constexpr int WAIT_LIMIT_MS = 30000;

class Interruption : public MonitorFixture
{
public:
    // The profile name given to the application must be one that m_mail has set up, so both use
    // "Work".
    Interruption() : m_mail(m_home, {"Work"}) { UseLocalMail("Work"); }

    void DeleteRow(CQuorinDoc& document, const std::string& address)
    {
        CQNDataSet records;
        ASSERT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_ALL));
        for (; !records.IsEOF(); records.MoveNext())
            if (records.m_e_Addr == address) {
                // Returns straight after the first match, so the record set is not moved on from a
                // deleted row.
                records.Delete();
                return;
            }
        ADD_FAILURE() << address;
    }

    void SaveUnderNewName(CQuorinDoc& document, const std::string& path)
    {
        // Save As blocks in its dialog, so the answer is queued first. The path is captured by
        // value and does not depend on the caller's string.
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no save dialog";
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            // accept() is protected in QFileDialog but public in QDialog, hence the cast.
            static_cast<QDialog*>(dialog)->accept();
        });
        EXPECT_TRUE(document.OnFileSaveAs());
    }

    CTestMailFolders m_mail;
};

// Whatever happens between two steps of a cycle, nothing touches a form or database that went away, and the next
// "Run" sends each message that is still due exactly once.
TEST_F(Interruption, NothingBetweenTwoStepsBreaksTheCycleOrSendsTwice)
{
    const std::vector<std::string> staffRecipients = {"a@example.org", "b@example.org", "c@example.org"};
    const std::vector<std::string> visitsRecipients = {"d@example.org", "e@example.org"};
    // Staff has three recipients and Visits two, so an undisturbed total is 5. One Staff message
    // is already out when act runs. If Staff then drops out, 1 + 2 = 3 remain; if one unsent row
    // is deleted, 4.
    const struct
    {
        const char* why;
        // The monitor is passed as a reference to the pointer, so the case that closes it can put
        // the reopened one in its place for the second run.
        std::function<void(Interruption&, CQuorinDoc& staff, CPollView*& monitor)> act;
        // Messages in the outbox after a second "Run".
        int sent;
        // What the second run says, if anything.
        std::string box = {};
    } cases[] = {
        {"Stop", [](Interruption& t, CQuorinDoc&, CPollView*& monitor) { t.Click(*monitor, "1203"); }, 5},
        {"closing the form being sent", [](Interruption& t, CQuorinDoc& staff, CPollView*&) { t.CloseForm(staff); }, 3},
        {"closing the monitor",
         [](Interruption& t, CQuorinDoc&, CPollView*& monitor) {
             t.m_app.m_pPollFrame->close();
             QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(t.m_app.m_pPollFrame.isNull());
             monitor = &t.OpenMonitor();
         },
         5},
        {"unlocking the form",
         [](Interruption& t, CQuorinDoc& staff, CPollView*&) {
             // OnLock works as a toggle and the form is locked at this point, so the call unlocks
             // it. The answer to its question must be waiting beforehand.
             t.m_boxes.Answer(IDYES);
             staff.OnLock();
             EXPECT_FALSE(staff.m_qnDoc.m_bLocked);
         },
         3},
        {"saving the form under a new name",
         [](Interruption& t, CQuorinDoc& staff, CPollView*&) { t.SaveUnderNewName(staff, t.m_home / "Copy.qnf"); }, 3,
         // The copy is written unlocked and has no database of its own yet.
         "Unable to open database '" + m_home / "copy.mdb" + "', Have you locked the document yet?"},
        {"changing the settings",
         [](Interruption& t, CQuorinDoc& staff, CPollView*&) {
             // New settings must not make a message that was sent due again, so the total stays at
             // 5.
             CPrefs edited = t.m_app.m_defaultPrefs;
             edited.m_mail.m_mail.m_address = "other@example.org";
             t.m_app.m_defaultPrefs = edited;
             staff.m_qnDoc.m_prefs.m_reminder.m_interval = 60;
         },
         5},
        {"deleting the row that is sent next",
         [](Interruption& t, CQuorinDoc& staff, CPollView*&) { t.DeleteRow(staff, "b@example.org"); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Walks a copy, because closing a form changes the application's own list. Forms are
        // closed before their files are removed below.
        for (CQuorinDoc* document : std::vector<CQuorinDoc*>(m_app.OpenDocuments()))
            CloseForm(*document);
        std::filesystem::remove_all(m_mail.m_root + "/Work/outbox/new");
        std::filesystem::create_directories(m_mail.m_root + "/Work/outbox/new");
        for (const char* name : {"Staff.qnf", "Visits.qnf", "Copy.qnf", "staff.mdb", "visits.mdb", "copy.mdb"})
            std::filesystem::remove(m_home / name);
        m_boxes.m_boxes.clear();

        CQuorinDoc& staff = OpenLockedForm("Staff", staffRecipients);
        OpenLockedForm("Visits", visitsRecipients);
        CPollView* monitor = &OpenMonitor();
        Click(*monitor, "1204");
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_mail.OutboxCount("Work") == 1; }, WAIT_LIMIT_MS));
        c.act(*this, staff, monitor);
        // Only what the cycle itself shows counts from here on.
        m_boxes.m_boxes.clear();
        // The interrupted cycle must have ended before Run is clicked again, or the two runs could
        // not be told apart.
        ASSERT_TRUE(WaitForIdle(*monitor));
        ASSERT_TRUE(RunAndWait(*monitor));
        EXPECT_EQ(m_mail.OutboxCount("Work"), c.sent);
        if (c.box.empty()) {
            EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
        } else {
            ASSERT_FALSE(m_boxes.m_boxes.empty());
            EXPECT_EQ(m_boxes.m_boxes.front().text, c.box);
        }
    }
}

TEST_F(Interruption, ClosingTheProgramInTheMiddleOfACycle)
{
    OpenLockedForm("Staff", {"a@example.org", "b@example.org", "c@example.org"});
    CPollView& monitor = OpenMonitor();
    Click(monitor, "1204");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_mail.OutboxCount("Work") == 1; }, WAIT_LIMIT_MS));
    m_frame.close();
    // As the program ends: the forms close before the main window goes.
    for (CQuorinDoc* document : std::vector<CQuorinDoc*>(m_app.OpenDocuments()))
        CloseForm(*document);
    // No wait for idle comes before this check, so closing the window and the forms must itself
    // have ended the cycle.
    EXPECT_FALSE(monitor.Cycle().IsRunning());
    EXPECT_TRUE(m_boxes.m_boxes.empty());
}

} // namespace
