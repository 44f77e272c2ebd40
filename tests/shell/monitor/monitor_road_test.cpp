/*
 * Drives the monitor through whole mail cycles against test POP, SMTP and FTP servers and checks
 * the event list, the Data rows, the mailbox and the mail sent. The fixture points the program's
 * default mail and FTP settings at these servers before a test opens its forms. In the usual
 * course a first run sends the requests, RequestTo and Answered turn a captured request into a
 * reply, the reply goes into the POP mailbox, and the next run reads it. The program's time is
 * moved through m_clock, so reminders and automatic runs come due without a real wait of days or
 * minutes.
 */
#include "foundation/email_address.h"
#include "tests/shell/monitor/monitor_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// In seconds, the unit CMovableClock::Pass takes.
constexpr double DAY = 86400;
// Real milliseconds for QTest::qWaitFor, which m_clock does not shorten: the test moves the
// program's clock, but the cycle's network work still takes real time.
constexpr int WAIT_LIMIT_MS = 30000;

class MonitorRoad : public MonitorFixture
{
public:
    // The base class is built first, so m_home and m_app exist when the servers get their folders
    // and the body changes the settings. The settings must be in place before a test opens a form
    // or the monitor.
    MonitorRoad()
        : m_pop(MadeFolder(m_home / "pop"), {}), m_smtp(MadeFolder(m_home / "smtp"), {}),
          m_ftp(MadeFolder(m_home / "served"))
    {
        UseTestServers(m_app.m_defaultPrefs.m_mail.m_mail, m_pop.Address(), m_smtp.Address());
        // An upload reads from "site" and arrives in "served": site/index.htm is later looked for
        // as served/index.htm. The reports must therefore be written into "site" to be published.
        m_app.m_ftpSettings.m_ftpLocalPath = MadeFolder(m_home / "site") + "/";
        m_app.m_ftpSettings.m_ftpHost = m_ftp.Address();
        m_app.m_ftpSettings.m_ftpUser = m_ftp.GetOptions().user;
        m_app.m_ftpSettings.m_ftpPassword = m_ftp.GetOptions().password;
        m_app.m_ftpSettings.m_ftpDirectory = "/";
    }

    // The request's text as the recipient's mail program shows it, with the town typed in.
    std::string Answered(const SmtpReceived& request, const std::string& town)
    {
        std::string body = ParseMailWithPython(request.content, MadeFolder(m_home / "parsed")).body;
        // The town's empty field is mailed as two blanks between angle brackets in front of its
        // label.
        const std::size_t at = body.find("<  >Town");
        EXPECT_NE(at, std::string::npos) << body;
        // Replaces the four characters of the empty field, so "<  >Town" becomes "<Leeds>Town",
        // and leaves the rest of the request, its key included, as mailed. The check above does
        // not stop the function, so a missing field must not reach replace, which would throw on
        // npos.
        if (at != std::string::npos)
            body.replace(at, 4, "<" + town + ">");
        return body;
    }

    // Returns the first message in the server's list whose first recipient is the address, which
    // is the initial request even when a reminder or verification has followed. The reference
    // points into m_received and dies with the next call, so use it up before asking for another.
    const SmtpReceived& RequestTo(const std::string& address)
    {
        // The list is kept in the member because the returned reference has to outlive this
        // function; a local copy would be gone on return.
        for (const SmtpReceived& mail : m_received = m_smtp.Received())
            if (!mail.recipients.empty() && mail.recipients.front() == address)
                return mail;
        // A function that returns a reference cannot use ASSERT, so the exception ends the test,
        // and GoogleTest reports it as a failure.
        throw std::runtime_error("no request to " + address);
    }

    bool Enabled(CPollView& monitor, const char* id)
    {
        return monitor.findChild<QWidget*>(QString::fromLatin1(id))->isEnabled();
    }

    CPopServer m_pop;
    CSmtpServer m_smtp;
    CFtpServer m_ftp;
    std::vector<SmtpReceived> m_received;
};

TEST_F(MonitorRoad, SendsReadsRemindsReportsAndUploadsThenRunsByItself)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    // The report goes into the folder that is uploaded, so the run that stores an answer can also
    // publish it.
    staff.m_qnDoc.m_prefs.m_localReportLocation = m_home / "site/staff.htm";
    OpenLockedForm("Visits", {"carl@example.org"});
    std::ofstream(m_home / "site/index.htm") << "<h1>Surveys</h1>";
    m_app.m_pollSettings.m_bAutoFtp = true;
    // Both flags are needed for these runs to look at mail whether or not it has been read before.
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    CPollView& monitor = OpenMonitor();

    // The requests go out, one logon for both forms, and the folder is published.
    ASSERT_TRUE(RunAndWait(monitor));
    // Fields are type, form, action, address, status and confidence. A confidence of -1 stands in
    // the rows where no answer was matched to a form; stored answers show 97.
    EXPECT_EQ(Rows(monitor), (std::vector<std::string>{"0||Started|||-1", "1|STAFF|Sent Initial|ann@example.org||-1",
                                                       "1|STAFF|Sent Initial|bob@example.org||-1",
                                                       "1|VISITS|Sent Initial|carl@example.org||-1"}));
    EXPECT_EQ(m_smtp.Received().size(), 3u);
    EXPECT_EQ(m_smtp.Connections(), 1);
    EXPECT_TRUE(fs::exists(m_home / "served/index.htm"));

    // Ann answers, and a stranger writes; the answer is stored, reported, published and verified, the stranger's mail
    // stays.
    m_pop.AddMessage(Reply("ann@example.org", Answered(RequestTo("ann@example.org"), "Leeds")));
    m_pop.AddMessage(Reply("someone@example.org", "Who are you?\r\n"));
    ASSERT_TRUE(RunAndWait(monitor));
    // The list starts afresh with "Started", so the rows of the first run are gone. Ann's answer
    // leads to two rows, one for the receipt and one for the verification mailed back to her.
    EXPECT_EQ(Rows(monitor),
              (std::vector<std::string>{"0||Started|||-1", "2|STAFF|Received: Initial|ann@example.org||97",
                                        "3|?|Unread|someone@example.org|Can't determine form.|-1",
                                        "1|STAFF|Sent Verification|ann@example.org||-1"}));
    // Ann's message has left the mailbox after being stored, while the one that matched no form
    // must still be there.
    ASSERT_EQ(m_pop.Messages().size(), 1u);
    EXPECT_NE(m_pop.Messages().front().find("Who are you?"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_home / "site/staff.htm"));
    EXPECT_TRUE(fs::exists(m_home / "served/staff.htm"));
    EXPECT_TRUE(m_app.m_ftpSettings.m_lastFtpUpload.IsValid());

    // Two days on, those who did not answer are reminded.
    m_clock.Pass(2 * DAY);
    ASSERT_TRUE(RunAndWait(monitor));
    // Ann is missing here because her answer is in; Bob and Carl still owe theirs. The stranger's
    // message is listed again, since it is still in the mailbox and this run was started by hand.
    EXPECT_EQ(Rows(monitor),
              (std::vector<std::string>{"0||Started|||-1", "3|?|Unread|someone@example.org|Can't determine form.|-1",
                                        "1|STAFF|Sent Reminder|bob@example.org||-1",
                                        "1|VISITS|Sent Reminder|carl@example.org||-1"}));

    // Run every minute: the monitor waits with the settings locked, then runs again by itself and stores Bob's
    // answer; the stranger's mail, left in this run already, is passed over.
    Click(monitor, "1202");
    // With automatic runs on, this returns once the cycle has gone back to waiting, not when the
    // monitor has stopped.
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_TRUE(monitor.Cycle().IsWaiting());
    EXPECT_EQ(monitor.findChild<QAbstractButton*>("1204")->text(), "Run Now");
    EXPECT_TRUE(Enabled(monitor, "1203"));
    EXPECT_FALSE(Enabled(monitor, "1202"));
    EXPECT_FALSE(Enabled(monitor, "1214"));
    // An automatic run adds to the list instead of clearing it, so the rows it brings are found
    // from this index on.
    const std::size_t rowsBefore = Rows(monitor).size();
    m_pop.AddMessage(Reply("bob@example.org", Answered(RequestTo("bob@example.org"), "York")));
    // One second more than the minute between runs, so the next one is due.
    m_clock.Pass(61);
    // Waits for two new rows and for the cycle to be waiting again. The row count alone could be
    // met while the run was still at work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(monitor).size() > rowsBefore + 1 && monitor.Cycle().IsWaiting(); },
                                WAIT_LIMIT_MS));
    const std::vector<std::string> rows = Rows(monitor);
    // Exactly two new rows: neither another "Started" nor a repeated row for the stranger.
    ASSERT_EQ(rows.size(), rowsBefore + 2);
    EXPECT_EQ(rows[rowsBefore], "2|STAFF|Received: Initial|bob@example.org||97");
    EXPECT_EQ(rows[rowsBefore + 1], "1|STAFF|Sent Verification|bob@example.org||-1");

    Click(monitor, "1203");
    EXPECT_FALSE(monitor.Cycle().IsWaiting());
    EXPECT_EQ(monitor.findChild<QAbstractButton*>("1204")->text(), "Run");
    EXPECT_TRUE(Enabled(monitor, "1214"));
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
}

TEST_F(MonitorRoad, AServerThatIsDownEndsTheCycleAndTheNextRunCarriesOn)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    CMailSettings& mail = m_app.m_defaultPrefs.m_mail.m_mail;
    // A free port has no listener, so the logon fails at once instead of running into a time
    // limit.
    mail.m_smtpServer = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    m_app.m_pollSettings.m_bAutoRun = true;
    CPollView& monitor = OpenMonitor();

    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u) << "the operator started this run: he is told in a box";
    EXPECT_TRUE(monitor.Cycle().IsWaiting()) << "and the automatic runs go on after it";
    // The failed run leaves both requests due with a sent count of 0, which is what lets the next
    // run send them.
    EXPECT_EQ(DataRows(staff), (std::vector<std::string>{"ann@example.org 2001 due 0", "bob@example.org 2001 due 0"}));

    // The reference leads to the program's own settings, so the open monitor works with the new
    // address from the next run on.
    mail.m_smtpServer = m_smtp.Address();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(m_smtp.Received().size(), 2u);
    EXPECT_EQ(DataRows(staff),
              (std::vector<std::string>{"ann@example.org 2001 done 1", "bob@example.org 2001 done 1"}));
    // Still the one box from the failed run: the successful one added none.
    EXPECT_EQ(m_boxes.m_boxes.size(), 1u);
    // Automatic runs are on in this test, so they are stopped before the servers go away.
    Click(monitor, "1203");
}

TEST_F(MonitorRoad, AMailboxThatGoesAwayMidwayLosesNoReply)
{
    OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    m_pop.AddMessage(Reply("ann@example.org", Answered(RequestTo("ann@example.org"), "Leeds")));
    m_pop.AddMessage(Reply("bob@example.org", Answered(RequestTo("bob@example.org"), "York")));

    // The connection is cut while the second reply is asked for.
    CDroppingProxy proxy(m_pop.Port(), "RETR", 2, 0);
    CMailSettings& mail = m_app.m_defaultPrefs.m_mail.m_mail;
    mail.m_popServer = proxy.Address();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(m_boxes.m_boxes.size(), 1u);
    // In POP3, messages marked for deletion are removed only after QUIT. The cut comes before
    // that, so even the first reply, already fetched, is still there.
    EXPECT_EQ(m_pop.Messages().size(), 2u) << "nothing leaves the mailbox without a proper log-off";

    mail.m_popServer = m_pop.Address();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_TRUE(m_pop.Messages().empty());
    const std::vector<std::string> rows = Rows(monitor);
    // Looks for Bob's row alone and leaves open how the list shows Ann's message, which had been
    // fetched once before the cut.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "2|STAFF|Received: Initial|bob@example.org||97"), rows.end())
        << ::testing::PrintToString(rows);
    EXPECT_EQ(m_boxes.m_boxes.size(), 1u);
}

TEST_F(MonitorRoad, AStrangerTakesNoRowAndNoReplyStartsALoop)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    ASSERT_EQ(m_smtp.Received().size(), 2u);

    // Eve answers with Bob's request, the survey's own address with a key of a row that is gone, and Ann herself.
    m_pop.AddMessage(Reply("Eve <eve@example.net>", Answered(RequestTo("bob@example.org"), "Hull")));
    // No row has the key 99, so this message cannot be matched to a recipient by its key.
    m_pop.AddMessage(Reply("survey@example.org", KeyedReply("STAFF", 99, "Ely")));
    m_pop.AddMessage(Reply("ann@example.org", Answered(RequestTo("ann@example.org"), "Leeds")));
    ASSERT_TRUE(RunAndWait(monitor));
    // Eve's answer goes into Bob's row with a remark that she is not the recipient, and the
    // verification goes to Bob, not to her. The survey's own address gets a receipt row but no
    // mail.
    EXPECT_EQ(Rows(monitor),
              (std::vector<std::string>{
                  "0||Started|||-1", "2|STAFF|Received: Initial|eve@example.net|Not the recipient bob@example.org|97",
                  "2|STAFF|Received: Initial|survey@example.org||97", "2|STAFF|Received: Initial|ann@example.org||97",
                  "1|STAFF|Sent Verification|ann@example.org||-1", "1|STAFF|Sent Verification|bob@example.org||-1"}));

    // Ann's mail program answers every message by itself from now on, quoting it.
    std::size_t answered = m_smtp.Received().size();
    for (int run = 0; run < 5; ++run) {
        const std::vector<SmtpReceived> received = m_smtp.Received();
        for (; answered < received.size(); ++answered) {
            ASSERT_EQ(received[answered].recipients.front(), "ann@example.org") << run;
            const std::string body =
                ParseMailWithPython(received[answered].content, MadeFolder(m_home / "parsed")).body;
            std::string quoted = "> ";
            for (const char c : body)
                quoted += c == '\n' ? std::string("\n> ") : std::string(1, c);
            m_pop.AddMessage("From: ann@example.org\r\nTo: survey@example.org\r\nSubject: Away: Survey\r\n"
                             "Auto-Submitted: auto-replied\r\nContent-Type: text/plain\r\n\r\nI am away.\r\n\r\n" +
                             quoted);
        }
        ASSERT_TRUE(RunAndWait(monitor));
    }
    // Two requests and two verifications; the five further runs sent nothing.
    EXPECT_EQ(m_smtp.Received().size(), 4u);
    EXPECT_TRUE(m_pop.Messages().empty());
    // The sent count of 2 is the request plus the verification. The message from the survey's own
    // address made a new row with no action and nothing sent, so it can't set off mail to the
    // survey itself.
    EXPECT_EQ(DataRows(staff), (std::vector<std::string>{"ann@example.org 2003 done 2", "bob@example.org 2003 done 2",
                                                         "survey@example.org 0 done 0"}));
    Click(monitor, "1203");
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
}

// Mail servers deliver every spelling of the survey's mailbox into it, and the recipients' mail programs
// answer everything by themselves, quoting it, each with its own mark or none. Between runs of the real
// monitor, everything the survey sent to its own mailbox or to a responder comes back as the next run's mail:
// a loop would keep sending.
TEST_F(MonitorRoad, NoMailGoesRoundBetweenTheSurveyItsOwnMailboxAndTheResponders)
{
    const struct
    {
        const char* address;
        const char* marks;
    } responders[] = {
        {"ann@example.org", "Auto-Submitted: auto-replied\r\n"},
        {"bob@example.org", "Precedence: bulk\r\nX-Autoreply: yes\r\n"},
        {"carl@example.org", "X-Auto-Response-Suppress: All\r\n"},
        {"dora@example.org", "Return-Path: <>\r\n"},
        {"emma@example.org", "Precedence: junk\r\n"},
        {"fred@example.org", "X-Autorespond: on holiday\r\n"},
        {"gus@example.org", ""},
    };
    std::vector<std::string> recipients;
    for (const auto& responder : responders)
        recipients.push_back(responder.address);
    for (const char* own : {"survey+loop@example.org", "\"survey\"@Example.ORG", "Survey+x@example.org."})
        recipients.push_back(own);
    CQuorinDoc& staff = OpenLockedForm("Staff", recipients);
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    CPollView& monitor = OpenMonitor();

    // Counts the sent messages already handed back. It lives outside the lambda so that each
    // message is returned or answered once, however often deliver runs.
    std::size_t delivered = 0;
    const auto deliver = [&] {
        const std::vector<SmtpReceived> received = m_smtp.Received();
        for (; delivered < received.size(); ++delivered) {
            const SmtpReceived& mail = received[delivered];
            if (IsSameMailbox(mail.recipients.front(), "survey@example.org")) {
                // Mail to the survey's own mailbox comes back unchanged, with the headers the
                // program gave it.
                m_pop.AddMessage(mail.content);
                continue;
            }
            const std::string body = ParseMailWithPython(mail.content, MadeFolder(m_home / "parsed")).body;
            // Each line gets a quote mark: "Hi\nTown" becomes "> Hi\r\n> Town".
            std::string quoted = "> ";
            for (const char c : body)
                quoted += c == '\n' ? std::string("\r\n> ") : std::string(1, c);
            for (const auto& responder : responders)
                if (mail.recipients.front() == responder.address)
                    m_pop.AddMessage(std::string("From: ") + responder.address +
                                     "\r\nTo: survey@example.org\r\nSubject: Away: Survey\r\n" + responder.marks +
                                     "Content-Type: text/plain\r\n\r\nI am away.\r\n\r\n" + quoted);
        }
    };
    ASSERT_TRUE(RunAndWait(monitor));
    // Ten recipients but seven requests: the three spellings of the survey's own address are left
    // out from the first run on.
    EXPECT_EQ(m_smtp.Received().size(), std::size(responders));
    deliver();
    for (int run = 0; run < 5; ++run) {
        ASSERT_TRUE(RunAndWait(monitor)) << run;
        deliver();
    }

    // The requests, and one verification for the responder without a mark, whose answers its quote repeats.
    const std::vector<SmtpReceived> received = m_smtp.Received();
    std::vector<std::string> sent;
    for (const SmtpReceived& mail : received) {
        const ParsedMail parsed = ParseMailWithPython(mail.content, MadeFolder(m_home / "parsed"));
        // This phrase tells a verification from a request, as both go to the same addresses.
        const bool verification = parsed.body.find("To ensure accuracy") != std::string::npos;
        sent.push_back(mail.recipients.front() + (verification ? " verification " : " request ") +
                       (parsed.headers.count("Auto-Submitted") ? parsed.headers.at("Auto-Submitted") : "none"));
    }
    std::vector<std::string> expected;
    for (const auto& responder : responders)
        expected.push_back(std::string(responder.address) + " request auto-generated");
    expected.push_back("gus@example.org verification auto-replied");
    // Compares the order too: the requests in the order of the recipients, then the single
    // verification.
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(m_pop.Messages().empty());
    const std::vector<std::string> rows = DataRows(staff);
    // The own spellings were added after the responders, so their rows start at index 7. The text
    // from the last blank on is the sent count, which must be 0.
    for (std::size_t i = std::size(responders); i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(rows[i].rfind(' ')), " 0") << rows[i];
    Click(monitor, "1203");
}

// Not a check but a camera, run by hand to look at the monitor beside two locked forms:
// QUORIN_MONITOR_PICTURES=DIR test_shell --gtest_also_run_disabled_tests --gtest_filter='*PictureOfTheMonitor*'
TEST_F(MonitorRoad, DISABLED_PictureOfTheMonitor)
{
    const char* folder = std::getenv("QUORIN_MONITOR_PICTURES");
    ASSERT_NE(folder, nullptr) << "QUORIN_MONITOR_PICTURES names no folder";
    OpenLockedForm("Staff", {"ann@example.org", "bob@example.org", "a.very.long.address.indeed@example.org"});
    OpenLockedForm("Visits", {"carl@example.org"});
    m_app.m_pollSettings.m_readFlags = READ_READ_MESSAGES | READ_UNREAD_MESSAGES;
    m_frame.resize(1200, 820);
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    m_pop.AddMessage(Reply("ann@example.org", Answered(RequestTo("ann@example.org"), "Leeds")));
    m_pop.AddMessage(Reply("someone@example.org", "Who are you?\r\n"));
    Click(monitor, "1202");
    ASSERT_TRUE(RunAndWait(monitor));
    m_clock.Pass(20);
    // qWait runs the event loop, so timers and repaints can catch up with the moved clock before
    // the window is grabbed.
    QTest::qWait(1500);
    // An unset variable gives 0 and no further wait; a number keeps the window on the screen that
    // many milliseconds longer.
    const int hold = std::getenv("QUORIN_MONITOR_HOLD_MS") ? std::atoi(std::getenv("QUORIN_MONITOR_HOLD_MS")) : 0;
    QTest::qWait(hold);
    EXPECT_TRUE(m_frame.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/monitor.png")));
    Click(monitor, "1203");
}

} // namespace
