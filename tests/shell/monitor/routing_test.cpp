/*
 * Checks how incoming mail finds its form: PickGuessedForm is called directly on lists of scores,
 * and the fixture tests run the monitor over a local mail folder. Those tests prepare forms and
 * poll settings, open the monitor, deliver messages, and compare the list's rows with what is left
 * in the mailbox. Runs within a test build on one another, so the order of deliveries and runs
 * matters.
 */
#include "shell/monitor/message_routing.h"

#include "tests/shell/monitor/monitor_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Only the score being held is rounded, not its challenger, so the order of the forms can decide.
// In {70.4, 70.2} the lower second score wins because 70.2 exceeds the held 70; in {70.6, 70.8}
// the higher second score loses against 71.
TEST(GuessedForm, TheRoundedBestMustBeBeatenAndMustExceedTheMatchRate)
{
    using Scores = std::vector<std::optional<double>>;
    const struct
    {
        const char* why;
        Scores scores;
        int matchRate;
        // An index into scores, or no value when no form may be guessed.
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"equal scores keep the first", {75.0, 75.0}, 60, 0},
        {"70.4 is held as 70, so 70.2 displaces it", {70.4, 70.2}, 60, 1},
        {"70.6 is held as 71, so 70.8 does not", {70.6, 70.8}, 60, 0},
        {"60.4 is held as 60: not above the rate", {60.4}, 60, std::nullopt},
        {"60.5 is held as 61", {60.5}, 60, 0},
        {"a form that cannot be compared is passed over", {std::nullopt, 80.0}, 60, 1},
        {"nothing to score", {}, 60, std::nullopt},
        {"a zero score never wins", {0.0}, 40, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickGuessedForm(c.scores, c.matchRate), c.chosen) << c.why;
}

class Routing : public MonitorFixture
{
protected:
    // The second profile exists so that a form can be given an account other than the one whose
    // mail is read.
    Routing() : m_mail(m_home, {"Work", "Other"}) { UseLocalMail("Work"); }

    CTestMailFolders m_mail;
};

TEST_F(Routing, EachMessageGoesByItsKeyOrByGuessingOrStaysInTheMailbox)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org"});
    // A form of its own account: it takes keyed mail from any mailbox, but is never guessed for Work's mail.
    CQuorinDoc& hours = OpenLockedForm("Hours", {});
    hours.m_qnDoc.m_prefs.m_mail.m_bUseDefault = false;
    // The whole settings are copied before the profile is changed; in the other order the copy
    // would put Work's profile back.
    hours.m_qnDoc.m_prefs.m_mail.m_mail = m_app.m_defaultPrefs.m_mail.m_mail;
    hours.m_qnDoc.m_prefs.m_mail.m_mail.m_profile = "Other";
    CQuorinDoc& visits = OpenLockedForm("Visits", {});
    // Unlocked after opening, so the form is open but must be treated as not loaded.
    visits.m_qnDoc.m_bLocked = false;
    // With sending on, Ann's due request would add a row to the list, and the rows would no longer
    // match the cases one to one.
    m_app.m_pollSettings.m_bSendMail = false;
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;

    const struct
    {
        const char* why;
        std::string body;
        std::string row;
        // Whether the message is still in the mailbox after the run; true for the three rows that
        // begin with 3.
        bool stays;
    } cases[] = {
        {"keyed for an open locked form", KeyedReply("STAFF", 1, "Leeds"),
         "2|STAFF|Received: Initial|a1@example.org|Not the recipient ann@example.org|97", false},
        {"keyed for a form of another account", KeyedReply("HOURS", 0, "York"),
         "2|HOURS|Received: Initial|a2@example.org||97", false},
        {"keyed for a form that is open but not locked", KeyedReply("VISITS", 0, "Bath"),
         "3|VISITS|Received: Ignored|a3@example.org|Form Not Loaded|-1", true},
        {"keyed for a form that is not open", KeyedReply("GONE", 0, "Hull"),
         "3|GONE|Received: Ignored|a4@example.org|Form Not Loaded|-1", true},
        {"no key, but the form's own text", "Here you are:\r\n" + FormText("Ripon"),
         "2|STAFF|Received: |a5@example.org||97", false},
        {"no key and nothing like a form", "Please take me off your list.\r\n",
         "3|?|Unread|a6@example.org|Can't determine form.|-1", true},
    };
    // The start row comes first, so expected[i] belongs to cases[i - 1].
    std::vector<std::string> expected = {"0||Started|||-1"};
    std::vector<std::string> staying;
    int n = 0;
    for (const auto& c : cases) {
        // Senders are numbered in case order, a1 to a6, which is how the rows in the table above
        // name them.
        const std::string name = m_mail.Deliver("Work", "a" + std::to_string(++n) + "@example.org", c.body);
        expected.push_back(c.row);
        if (c.stays)
            staying.push_back(name);
    }

    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    const std::vector<std::string> rows = Rows(monitor);
    // This must stop the test on a mismatch: the loop below indexes expected and cases by the
    // number of rows.
    ASSERT_EQ(rows.size(), expected.size()) << ::testing::PrintToString(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << (i ? cases[i - 1].why : "start");
    EXPECT_EQ(m_mail.Inbox("Work"), staying) << "a stored reply leaves the mailbox, any other stays";
    EXPECT_TRUE(m_boxes.m_boxes.empty());

    // A second cycle of the same run passes over what it left; "Run" routes it again.
    monitor.Cycle().RunCycle();
    ASSERT_TRUE(WaitForIdle(monitor));
    // The count stays at seven: the three messages left behind add no second row within the same
    // run.
    EXPECT_EQ(Rows(monitor).size(), expected.size());
    ASSERT_TRUE(RunAndWait(monitor));
    // A new run starts its list afresh: the start row and the three messages that stayed make four
    // rows.
    EXPECT_EQ(Rows(monitor).size(), 1 + staying.size());

    // Without guessing, the unkeyed form text stays too.
    m_mail.Deliver("Work", "a7@example.org", "Here you are:\r\n" + FormText("Selby"));
    Click(monitor, "1234");
    ASSERT_TRUE(RunAndWait(monitor));
    // The run lists the older leftovers again too; a7 was delivered last, so its row is the last
    // one.
    EXPECT_EQ(Rows(monitor).back(), "3|?|Unread|a7@example.org|Can't determine form.|-1");
    // Ann's row and the one made for Ripon give two; a guess for Selby would have made it three.
    EXPECT_EQ(DataRows(staff).size(), 2u) << "the keyed reply went into row 1, the guessed one into a new row";
}

TEST_F(Routing, AReplyInTheSecondOfTheLastReportMakesTheNextReportDue)
{
    // The clock stands still, so every reply and report below falls in one second.
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    const std::string report = m_home / "staff.htm";
    staff.m_qnDoc.m_prefs.m_localReportLocation = report;
    m_app.m_pollSettings.m_bSendMail = false;
    CPollView& monitor = OpenMonitor();

    // The cases share one form and one monitor and must run in this order: the last one proves
    // that a report is not simply written by every run.
    const struct
    {
        const char* why;
        std::string reply;
        bool reported;
    } cases[] = {
        {"a first reply", KeyedReply("STAFF", 1, "Leeds"), true},
        {"another reply in the same second", KeyedReply("STAFF", 2, "York"), true},
        {"nothing new", {}, false},
    };
    for (const auto& c : cases) {
        // The file's existence is the only sign of a new report, so the one from the case before
        // has to go first. On the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(report);
        if (!c.reply.empty())
            m_mail.Deliver("Work", "someone@example.org", c.reply);
        ASSERT_TRUE(RunAndWait(monitor));
        EXPECT_EQ(std::filesystem::exists(report), c.reported) << c.why;
    }
    EXPECT_TRUE(m_boxes.m_boxes.empty());
}

} // namespace
