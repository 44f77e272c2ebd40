// One bad row, message or database moment costs the run that one thing: the run goes on, every good reply is
// stored in its row, nothing is sent twice, and the monitor's list says what happened.

#include "engine/database/data_set.h"
#include "tests/shell/monitor/monitor_fixture.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The one folder profile that all mail systems except SMTP/POP share in these tests.
constexpr const char* PROFILE = "Office";
// Every mail system that a form can read its replies with.
constexpr const char* MAIL_SYSTEMS[] = {"SMTP/POP", "Simple Mapi32", "Simple Mapi Control", "Active Messaging",
                                        "NT4.0 SMTP/CDONTS"};

// The rows whose text holds the part.
long CountRows(const std::vector<std::string>& rows, const std::string& part)
{
    // The part may match anywhere in a row, so callers include the separators: "|STAFF|Sent" does
    // not match a row that says "|STAFF|Not Sent".
    return std::count_if(rows.begin(), rows.end(),
                         [&](const std::string& row) { return row.find(part) != std::string::npos; });
}

// An sqlite3 program that holds the database's write lock until it is told to let go.
class CHeldDatabase
{
public:
    // Returns only when the lock is held. sqlite3 carries out its input in order, so the ready
    // file can appear only after the statements before it have run. Throws if there is no pipe or
    // the file does not appear in time.
    explicit CHeldDatabase(const std::string& path, const std::string& ready)
    {
        int input[2];
        if (pipe(input) != 0)
            throw std::runtime_error("no pipe");
        m_pid = fork();
        if (m_pid == 0) {
            // The child reads its commands from the pipe as standard input and gives up its copy
            // of the writing end; otherwise it would keep its own input open after the parent
            // closes it.
            dup2(input[0], 0);
            close(input[1]);
            execlp("sqlite3", "sqlite3", path.c_str(), nullptr);
            // Reached only when sqlite3 cannot be started. _exit leaves without running the exit
            // handlers or flushing the buffers that the child inherited from the test program.
            _exit(127);
        }
        close(input[0]);
        m_input = input[1];
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The update
        // sets each name to itself, so no data changes even before the rollback.
        Say("BEGIN IMMEDIATE;\nUPDATE Data SET e_Name = e_Name;\n.output " + ready + "\nSELECT 1;\n.output stdout\n");
        // Up to 1000 waits of 10 ms, so about ten seconds.
        for (int i = 0; i < 1000 && !fs::exists(ready); ++i)
            usleep(10000);
        if (!fs::exists(ready))
            throw std::runtime_error("sqlite3 did not take the lock");
    }
    ~CHeldDatabase() { Release(); }
    // May be called more than once: m_pid is -1 after the first call, so the destructor then finds
    // nothing to do.
    void Release()
    {
        if (m_pid <= 0)
            return;
        Say("ROLLBACK;\n.quit\n");
        close(m_input);
        // Waiting for the child to end ensures that its lock is gone when this returns, so the
        // caller can use the database straight away.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    void Say(const std::string& text) { (void)!write(m_input, text.data(), text.size()); }
    pid_t m_pid = -1;
    int m_input = -1;
};

// Offers both kinds of mailbox side by side: the POP and SMTP test servers, and the mail folders
// for the other systems. The helpers look up the system in use at each call, so a test can switch
// with UseMail and go on with the same helpers.
class RunGoesOn : public MonitorFixture
{
public:
    RunGoesOn()
        : m_pop(MadeFolder(m_home / "pop"), {}), m_smtp(MadeFolder(m_home / "smtp"), {}), m_folders(m_home, {PROFILE})
    {
        UseMail("SMTP/POP");
        // Only unread mail is taken, so a message that a run leaves behind must also stay unread,
        // or the next run would not pick it up.
        m_app.m_pollSettings.m_readFlags = READ_UNREAD_MESSAGES;
    }

    void UseMail(const std::string& system)
    {
        CMailSettings& mail = m_app.m_defaultPrefs.m_mail.m_mail;
        UseTestServers(mail, m_pop.Address(), m_smtp.Address());
        // System and profile are assigned after UseTestServers, so they stand whatever that call
        // has set. The servers' own addresses are given each time, so a test that wants a proxy
        // must put its address in after this.
        mail.m_mailSystem = system;
        mail.m_profile = system == "SMTP/POP" ? "" : PROFILE;
    }
    bool IsPop() const { return m_app.m_defaultPrefs.m_mail.m_mail.m_mailSystem == "SMTP/POP"; }

    // Puts a reply into the mailbox of the mail system in use.
    void Deliver(const std::string& from, const std::string& body)
    {
        if (IsPop())
            m_pop.AddMessage(Reply(from, body));
        else
            m_folders.Deliver(PROFILE, from, body);
    }
    // Counts what is still in the mailbox of the system in use, whether read by a run or not.
    std::size_t MailboxSize() { return IsPop() ? m_pop.Messages().size() : m_folders.Inbox(PROFILE).size(); }
    std::size_t SentCount() const
    {
        return IsPop() ? m_smtp.Received().size() : static_cast<std::size_t>(m_folders.OutboxCount(PROFILE));
    }
    // The path of a file among the new mail, for tests that place a raw message or a broken link
    // there without Deliver.
    std::string InboxPath(const std::string& name) const
    {
        return m_folders.m_root + "/" + PROFILE + "/inbox/new/" + name;
    }

    CPopServer m_pop;
    CSmtpServer m_smtp;
    CTestMailFolders m_folders;
};

TEST_F(RunGoesOn, ARowThatCannotBeComposedIsBookedAndTheOthersGo)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org", "cid@example.org"});
    {
        // The operator chose "Quick Msg." for Bob in the Data pane.
        CQNDataSet records;
        ASSERT_TRUE(staff.m_qnDoc.OpenQuery(&records, QUERY_ALL));
        // Bob is among the recipients given above, so the loop ends at his row.
        while (records.m_e_Addr != "bob@example.org")
            records.MoveNext();
        // The record is opened for editing before the field is set, and Update writes the change.
        // The block then ends the record set before the monitor runs.
        records.Edit();
        records.m_e_Action = ACTION_QUICK_MSG;
        records.Update();
    }
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "4|STAFF|Not Sent Quick Msg.|bob@example.org|Unknown Operation|-1"), 1)
        << ::testing::PrintToString(Rows(monitor));
    EXPECT_EQ(m_smtp.Received().size(), 2u);
    // Booked once: the next run passes over the row without a word.
    ASSERT_TRUE(RunAndWait(monitor));
    // Only the start row: Bob's failure is not reported again, and Ann and Cid are not mailed
    // again.
    EXPECT_EQ(Rows(monitor), std::vector<std::string>{"0||Started|||-1"});
    EXPECT_EQ(m_smtp.Received().size(), 2u);
    // Bob's row keeps the changed action, is still due and counts no sending, although the second
    // run did not try it again.
    EXPECT_EQ(DataRows(staff), (std::vector<std::string>{"ann@example.org 2001 done 1", "bob@example.org 2004 due 0",
                                                         "cid@example.org 2001 done 1"}));
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
}

TEST_F(RunGoesOn, AMessageThatCannotBeReadIsLeftWhereItIs)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    CPollView& monitor = OpenMonitor();
    // The second RETR is refused, which hits the middle one of the three messages delivered below:
    // one good reply comes before the failure and one after it.
    CDroppingProxy refusing(m_pop.Port(), "RETR", 2, 0, "-ERR [SYS/PERM] Message cannot be read");
    for (const char* system : MAIL_SYSTEMS) {
        UseMail(system);
        const char* why = IsPop() ? "the server refuses RETR" : "a dangling link in new/";
        // Another answer for each system: the same text from the same sender would be the same message again.
        Deliver("ann@example.org", KeyedReply("STAFF", 1, std::string("Leeds ") + system));
        if (IsPop()) {
            // Set after UseMail, which writes the server's own address. Deliver still puts mail
            // straight into the server; only the monitor goes through the proxy.
            m_app.m_defaultPrefs.m_mail.m_mail.m_popServer = refusing.Address();
            Deliver("nobody@example.org", "refused\r\n");
        } else {
            static int links = 0;
            // The folder lists the link as a message, but opening it fails because its target is
            // never created.
            fs::create_symlink(m_home / "gone", InboxPath("1700000500.L" + std::to_string(++links) + ".test"));
        }
        // Delivered after the bad message, so its row shows that the run went on past the failure.
        Deliver("bob@example.org", KeyedReply("STAFF", 2, std::string("York ") + system));

        ASSERT_TRUE(RunAndWait(monitor)) << system;
        const std::vector<std::string> rows = Rows(monitor);
        EXPECT_EQ(CountRows(rows, "|STAFF|Received: Initial|"), 2) << why << ::testing::PrintToString(rows);
        EXPECT_EQ(CountRows(rows, "4|?|Unread|"), 1) << why << ::testing::PrintToString(rows);
        // Both replies are gone and only the unreadable message remains.
        EXPECT_EQ(MailboxSize(), 1u) << why;
        EXPECT_TRUE(m_boxes.m_boxes.empty()) << why << m_boxes.m_boxes.front().text;
        // Gone for the next case.
        if (IsPop()) {
            m_pop.RemoveMessages();
        } else {
            // The four folder systems share this mailbox, so a link left here would be counted in
            // the next case as well. Removing a link does not need its target.
            for (const auto& entry : fs::directory_iterator(m_folders.m_root + "/" + PROFILE + "/inbox/new"))
                fs::remove(entry.path());
        }
    }
    CQNDataSet records;
    ASSERT_TRUE(staff.m_qnDoc.OpenQuery(&records, QUERY_ALL));
    // Each system delivers one reply for each of the two rows, so five systems make a count of 5.
    // One reply lost behind a bad message would leave it lower.
    for (; !records.IsEOF(); records.MoveNext())
        EXPECT_EQ(records.m_e_CntRecv, static_cast<long>(std::size(MAIL_SYSTEMS))) << records.m_e_Addr;
}

// The parameter is the name of the mail system to read with.
class LeftReply : public RunGoesOn, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LeftReply, IsReadByTheFirstRunInWhichItsFormIsOpen)
{
    UseMail(GetParam());
    CQuorinDoc& visits = OpenLockedForm("Visits", {"carl@example.org"});
    // Taken while the form is still open, since the reference is not to be used after CloseForm.
    const std::string visitsPath = visits.GetPathName();
    CloseForm(visits);
    OpenLockedForm("Staff", {"ann@example.org"});
    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    Deliver("carl@example.org", KeyedReply("VISITS", 1, "Hull"));
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "3|VISITS|Received: Ignored|"), 1) << ::testing::PrintToString(Rows(monitor));
    // The ignored reply is still there, and it must be unread too, as only unread mail is read in
    // the third run.
    EXPECT_EQ(MailboxSize(), 1u);

    CQuorinDoc* reopened = m_documents.OpenDocument(visitsPath);
    ASSERT_NE(reopened, nullptr);
    // A form that is open but not locked would have its reply ignored just like a closed one, so
    // this is checked before the run.
    ASSERT_TRUE(reopened->m_qnDoc.m_bLocked);
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(CountRows(Rows(monitor), "2|VISITS|Received: Initial|"), 1) << ::testing::PrintToString(Rows(monitor));
    EXPECT_EQ(MailboxSize(), 0u);
    CQNDataSet records;
    ASSERT_TRUE(reopened->m_qnDoc.OpenQuery(&records, QUERY_ALL));
    EXPECT_EQ(records.m_e_CntRecv, 1);
    // Counts over all three runs, so anything sent a second time would show here.
    EXPECT_EQ(SentCount(), 2u) << "each request once";
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
}

// The cases are numbered 0 to 4 in the test names: the systems' names hold spaces and slashes,
// which a test name may not contain.
INSTANTIATE_TEST_SUITE_P(EachMailSystem, LeftReply, ::testing::ValuesIn(MAIL_SYSTEMS));

TEST_F(RunGoesOn, AnAttachmentThatCannotBeSavedKeepsTheReplyUnread)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org"});
    CPollView& monitor = OpenMonitor();
    // Sends Ann's request first, so that the comparison of the data rows below sees nothing but
    // the effect of the reply.
    ASSERT_TRUE(RunAndWait(monitor));
    // Must be the folder that the program saves attachments in; otherwise blocking it would have
    // no effect and the reply would be stored at once.
    const fs::path temporary = fs::path(m_home / "runtime") / ("quorin-" + std::to_string(getuid()));
    // One folder system and one POP system stand for the two ways a mailbox is read here.
    for (const char* system : {"Simple Mapi32", "SMTP/POP"}) {
        UseMail(system);
        // The answers travel in a forwarded message, which every mail system saves; the body has no key.
        const std::string reply =
            "From: ann@example.org\r\nTo: survey@example.org\r\nSubject: Re: Survey\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nSee the "
            "forwarded answer.\r\n--b\r\nContent-Type: message/rfc822\r\n\r\nFrom: ann@example.org\r\nSubject: "
            "Re: Survey\r\n\r\n" +
            KeyedReply("STAFF", 1, std::string("Leeds ") + system) + "\r\n--b--\r\n";
        // The text is a complete message with its own headers, so it goes in directly; Deliver
        // takes only a sender and a body.
        if (IsPop())
            m_pop.AddMessage(reply);
        else
            std::ofstream(InboxPath("1700000900.M1.forwarded"), std::ios::binary) << reply;
        const std::vector<std::string> before = DataRows(staff);

        // The temporary folder takes no file.
        fs::remove_all(temporary);
        // A plain file in the folder's place makes every attempt to create a file below it fail,
        // even for a user whom permissions would not stop.
        std::ofstream(temporary) << "not a folder";
        ASSERT_TRUE(RunAndWait(monitor)) << system;
        EXPECT_EQ(CountRows(Rows(monitor), "4|?|Unread|ann@example.org|"), 1)
            << system << ::testing::PrintToString(Rows(monitor));
        EXPECT_EQ(MailboxSize(), 1u) << system << ": still unread, where it came";
        EXPECT_EQ(DataRows(staff), before) << system;

        // The file has to go before a folder of the same name can be made. The permissions then
        // leave access to the owner alone, whatever the umask gave.
        fs::remove(temporary);
        fs::create_directory(temporary);
        fs::permissions(temporary, fs::perms::owner_all);
        // Nothing is delivered again: this run has to find the same message that the failed run
        // left.
        ASSERT_TRUE(RunAndWait(monitor)) << system;
        EXPECT_EQ(CountRows(Rows(monitor), "2|STAFF|Received: Initial|ann@example.org|"), 1)
            << system << ::testing::PrintToString(Rows(monitor));
        EXPECT_EQ(MailboxSize(), 0u) << system;
        EXPECT_TRUE(m_boxes.m_boxes.empty()) << system << m_boxes.m_boxes.front().text;
    }
}

TEST_F(RunGoesOn, AFormWithoutItsReplyAddressSaysSoInTheListAndTheOthersSend)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    OpenLockedForm("Visits", {"carl@example.org"});
    // Staff mails with settings of its own, in which the operator left the address out.
    CPrefsMail& own = staff.m_qnDoc.m_prefs.m_mail;
    // Copied whole before the address is cleared, so the address is the only thing missing.
    // Turning the default off makes the form use this copy instead of the shared settings.
    own.m_mail = m_app.m_defaultPrefs.m_mail.m_mail;
    own.m_mail.m_address.clear();
    own.m_bUseDefault = false;
    // A box would be followed by the settings sheet, which waits for the operator: it is closed unanswered.
    QTimer closer;
    // The timer also fires inside a modal dialog's own event loop, so a box that should not appear
    // cannot hang the test.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);

    CPollView& monitor = OpenMonitor();
    ASSERT_TRUE(RunAndWait(monitor));
    const std::vector<std::string> rows = Rows(monitor);
    EXPECT_EQ(CountRows(rows, "4|STAFF|Not Sent||You must enter an email address for this document in the "
                              "Prefs:Mail dialog before proceeding.|-1"),
              1)
        << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "1|VISITS|Sent Initial|carl@example.org||-1"), 1) << ::testing::PrintToString(rows);
    EXPECT_EQ(CountRows(rows, "|STAFF|Sent"), 0) << ::testing::PrintToString(rows);
    EXPECT_EQ(m_smtp.Received().size(), 1u);
    // Both rows stay due with nothing counted, which is what lets the later run send them.
    EXPECT_EQ(DataRows(staff), (std::vector<std::string>{"ann@example.org 2001 due 0", "bob@example.org 2001 due 0"}));
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;

    // own refers to the open form's settings, so the next run sees the address without the form
    // being opened again.
    own.m_mail.m_address = "staff@example.org";
    ASSERT_TRUE(RunAndWait(monitor));
    // The server's record is not cleared in between: one message from the first run and two from
    // this one make three.
    EXPECT_EQ(m_smtp.Received().size(), 3u) << "Staff's two, and Visits' one once";
    EXPECT_EQ(DataRows(staff),
              (std::vector<std::string>{"ann@example.org 2001 done 1", "bob@example.org 2001 done 1"}));
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
}

TEST_F(RunGoesOn, ADatabaseHeldByAnotherProgramStopsTheSendBeforeAnythingLeaves)
{
    CQuorinDoc& staff = OpenLockedForm("Staff", {"ann@example.org", "bob@example.org"});
    CPollView& monitor = OpenMonitor();
    {
        // The lock lasts to the end of this block, where the destructor gives it up before the
        // next runs begin.
        CHeldDatabase held(staff.m_qnDoc.m_database.GetName(), m_home / "held");
        for (int run = 0; run < 3; ++run)
            ASSERT_TRUE(RunAndWait(monitor));
        // A request that went out while its row could not be booked would be sent again later, so
        // nothing may leave during the three runs.
        EXPECT_EQ(m_smtp.Received().size(), 0u);
        EXPECT_EQ(m_boxes.m_boxes.size(), 3u) << "each run says why it stopped";
    }
    ASSERT_TRUE(RunAndWait(monitor));
    // The extra run shows that the requests, once sent and booked, are not sent again.
    ASSERT_TRUE(RunAndWait(monitor));
    EXPECT_EQ(m_smtp.Received().size(), 2u) << "each request once";
    EXPECT_EQ(DataRows(staff),
              (std::vector<std::string>{"ann@example.org 2001 done 1", "bob@example.org 2001 done 1"}));
    // Still the three from the locked runs: the runs after the release raise no box.
    EXPECT_EQ(m_boxes.m_boxes.size(), 3u);
}

} // namespace
