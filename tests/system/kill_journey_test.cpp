// The kill journey, through the real program on a display of its own, with real SMTP and POP3 servers on loopback: the
// program is killed outright at a moment of sending or of receiving, started again on the same home and run until
// its work is done. The database must pass its integrity check, every recipient must have had the request, each
// kill may repeat at most the one message that was going out, and every reply must end up in its own row, stored
// once: a kill before the POP session's end leaves the stored replies on the server, to be read again. One
// more journey kills the program while its run passes over messages that cannot be read, between good replies.

#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

constexpr auto WORK_LIMIT = std::chrono::seconds(90);
// The kill moments are caught by looking more often than the harness's usual pace.
constexpr auto KILL_POLL = std::chrono::milliseconds(2);
constexpr const char* FORM_WINDOW = "^Quorin - staff_survey\\.qnf$";
constexpr int RECIPIENTS = 40;

enum class Phase
{
    Sending,
    Receiving,
    // The replies are stored and their verifications going out; the POP session has not ended.
    Verifying,
};

struct KillMoment
{
    const char* name;
    Phase phase;
    // The kill comes once this many requests or verifications reached the SMTP server, or this many replies are
    // stored.
    int doneAtKill;
};

constexpr int NEAR_THE_END = 5;

const KillMoment KILL_MOMENTS[] = {
    {"AfterTheFirstRequestArrived", Phase::Sending, 1},
    {"InTheMiddleOfSending", Phase::Sending, RECIPIENTS / 2},
    // A few short of the last, so that a fast run is still sending when the kill comes.
    {"NearTheLastRequest", Phase::Sending, RECIPIENTS - NEAR_THE_END},
    {"AfterTheFirstReplyIsStored", Phase::Receiving, 1},
    {"InTheMiddleOfReceiving", Phase::Receiving, RECIPIENTS / 2},
    {"InTheMiddleOfVerifying", Phase::Verifying, RECIPIENTS / 2},
};

std::string Recipient(int n)
{
    return "person" + std::to_string(n) + "@example.org";
}

// The department each recipient writes into the reply: one of its own, so that a reply in a wrong row shows.
std::string Department(const std::string& address)
{
    return "Dept " + address.substr(0, address.find('@'));
}

template <class Condition>
bool WaitClosely(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(KILL_POLL);
    }
    return true;
}

class KillJourneyBase : public CDesktopJourney
{
protected:
    void SetUp() override
    {
        CDesktopJourney::SetUp();
        m_pop = std::make_unique<CPopServer>(m_home / "pop", CPopServer::Options{});
        m_smtp = std::make_unique<CSmtpServer>(m_home / "smtp", CSmtpServer::Options{});
        SaveSettingsBeforeStart([&](CQuorinApp& app) {
            UseTestServers(app.m_defaultPrefs.m_mail.m_mail, m_pop->Address(), m_smtp->Address());
            app.m_pollSettings.m_bSendMail = true;
            app.m_pollSettings.m_readFlags = 3;
        });
        std::filesystem::create_directories(m_home / "forms");
        std::filesystem::copy_file(QUORIN_SOURCE_DIR "/examples/staff_survey.qnf", m_form);
        std::ofstream addresses(m_home / "addresses.txt");
        for (int n = 1; n <= RECIPIENTS; ++n)
            addresses << Recipient(n) << "\n";
    }

    void TearDown() override
    {
        CDesktopJourney::TearDown();
        m_smtp.reset();
        m_pop.reset();
    }

    // Started on the form, locked, given its recipients through the menus.
    void PrepareForm()
    {
        StartQuorin({m_form});
        Front(FORM_WINDOW);
        PressKeys({"alt+o", "Return"}); // Form > Lock Document
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_database); }, WORK_LIMIT));
        Front(FORM_WINDOW);
        PressKeys({"alt+o", "i", "Down", "Return"}); // Form > Import > Text File...
        ChooseFile("Select file with email addresses", m_home / "addresses.txt");
        AnswerBox();
        ASSERT_EQ(Count("1"), RECIPIENTS);
    }

    // The number of rows of the form's data for which the condition holds.
    int Count(const std::string& condition) const
    {
        return std::atoi(Sql(m_database, "SELECT count(*) FROM Data WHERE " + condition + ";").c_str());
    }
    int Requested() const { return Count("e_ActionDone AND e_CntSent >= 1 AND e_ErrNo = 0"); }
    int Answered() const { return Count("Q3 LIKE 'Dept %'"); }

    void KillQuorin()
    {
        ASSERT_TRUE(m_quorin && m_quorin->Running());
        kill(m_quorin->Pid(), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return !m_quorin->Running(); }, WORK_LIMIT));
        EXPECT_EQ(Sql(m_database, "PRAGMA integrity_check;"), "ok\n") << "after the kill";
    }

    // A reply to each request that arrived, with its recipient's department written in, handed to the mailbox.
    void AnswerEveryRequest(const std::function<void(const std::string&)>& deliver)
    {
        std::filesystem::create_directories(m_home / "parsed");
        for (const SmtpReceived& request : m_smtp->Received()) {
            ASSERT_EQ(request.recipients.size(), 1u);
            const std::string& address = request.recipients.front();
            std::string body = ParseMailWithPython(request.content, m_home / "parsed").body;
            const std::string field = "Department: [  ]";
            const std::size_t at = body.find(field);
            ASSERT_NE(at, std::string::npos) << body;
            body.replace(at, field.size(), "Department: [" + Department(address) + "]");
            deliver("From: " + address + "\r\nTo: survey@example.org\r\nSubject: Re: Staff Survey\r\n" +
                    "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body);
        }
    }

    // The recipients of what the SMTP server received.
    std::set<std::string> Reached() const
    {
        std::set<std::string> reached;
        for (const SmtpReceived& mail : m_smtp->Received())
            reached.insert(mail.recipients.begin(), mail.recipients.end());
        return reached;
    }

    // The recipients whose row does not hold their own reply's answer.
    std::string WronglyStored() const
    {
        std::string wrong;
        for (int n = 1; n <= RECIPIENTS; ++n) {
            const std::string address = Recipient(n);
            const std::string row = Sql(m_database, "SELECT Q3 FROM Data WHERE e_Addr = '" + address + "';");
            if (row != Department(address) + "\n")
                wrong += address + ": " + row;
        }
        return wrong;
    }

    static std::set<std::string> Everyone()
    {
        std::set<std::string> everyone;
        for (int n = 1; n <= RECIPIENTS; ++n)
            everyone.insert(Recipient(n));
        return everyone;
    }

    std::string Leftovers() const
    {
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(m_home / "forms"))
            if (entry.path().string().ends_with("-journal") || entry.path().string().ends_with("-wal"))
                found += entry.path().filename().string() + " ";
        return found;
    }

    std::unique_ptr<CPopServer> m_pop;
    std::unique_ptr<CSmtpServer> m_smtp;
    const std::string m_form = m_home / "forms/staff_survey.qnf";
    const std::string m_database = m_home / "forms/staff_survey.mdb";
};

class KillJourney : public KillJourneyBase, public ::testing::WithParamInterface<KillMoment>
{
};

TEST_P(KillJourney, ARestartLosesAndSkipsNothing)
{
    const KillMoment& moment = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareForm());
    RunMailAndProcessing(FORM_WINDOW);

    int sentAtKill = 0;
    if (moment.phase == Phase::Sending) {
        ASSERT_TRUE(
            WaitClosely([&] { return static_cast<int>(m_smtp->Received().size()) >= moment.doneAtKill; }, WORK_LIMIT));
        ASSERT_NO_FATAL_FAILURE(KillQuorin());
        sentAtKill = static_cast<int>(m_smtp->Received().size());
        const int booked = Requested();
        std::printf("Killed after %d requests arrived, %d booked as sent\n", sentAtKill, booked);
        EXPECT_LT(booked, RECIPIENTS) << "the kill came after the sending";
    } else {
        ASSERT_TRUE(WaitFor([&] { return Requested() == RECIPIENTS; }, WORK_LIMIT)) << Requested();
        ASSERT_EQ(m_smtp->Received().size(), static_cast<std::size_t>(RECIPIENTS));
        ASSERT_NO_FATAL_FAILURE(AnswerEveryRequest([&](const std::string& reply) { m_pop->AddMessage(reply); }));
        m_smtp->ForgetReceived();
        // The monitor is still open and in front: "Run" once more.
        if (const DesktopWindow monitor = Front(MONITOR_TITLE); !monitor.id.empty())
            ClickIn(monitor, RUN_BUTTON);
        if (moment.phase == Phase::Receiving) {
            ASSERT_TRUE(WaitClosely([&] { return Answered() >= moment.doneAtKill; }, WORK_LIMIT));
            ASSERT_NO_FATAL_FAILURE(KillQuorin());
            const int stored = Answered();
            std::printf("Killed after %d replies were stored, %zu left in the mailbox\n", stored,
                        m_pop->Messages().size());
            EXPECT_LT(stored, RECIPIENTS) << "the kill came after the receiving";
        } else {
            ASSERT_TRUE(WaitClosely([&] { return static_cast<int>(m_smtp->Received().size()) >= moment.doneAtKill; },
                                    WORK_LIMIT));
            ASSERT_NO_FATAL_FAILURE(KillQuorin());
            const int verified = Count("e_CntVerify >= 1");
            std::printf("Killed after %zu verifications arrived, %d booked, %zu replies left in the mailbox\n",
                        m_smtp->Received().size(), verified, m_pop->Messages().size());
            EXPECT_EQ(Answered(), RECIPIENTS) << "every reply was stored before the kill";
            EXPECT_LT(verified, RECIPIENTS) << "the kill came after the verifying";
            EXPECT_EQ(m_pop->Messages().size(), static_cast<std::size_t>(RECIPIENTS))
                << "the kill came before the POP session ended";
        }
    }

    StartQuorin({m_form});
    RunMailAndProcessing(FORM_WINDOW);
    // With replies, what goes out after the restart are their verifications, which book the rows anew.
    const bool receiving = moment.phase != Phase::Sending;
    const auto done = [&] {
        if (!receiving)
            return Requested() == RECIPIENTS && Reached().size() == static_cast<std::size_t>(RECIPIENTS);
        return Answered() == RECIPIENTS && m_pop->Messages().empty() &&
               Reached().size() == static_cast<std::size_t>(RECIPIENTS);
    };
    EXPECT_TRUE(WaitFor(done, WORK_LIMIT))
        << Requested() << " requested, " << Answered() << " answered, " << m_pop->Messages().size()
        << " left in the mailbox, " << Reached().size() << " reached; rows by action: "
        << Sql(m_database,
               "SELECT e_Action, e_ActionDone, e_CntSent, e_ErrNo, count(*) FROM Data GROUP BY 1, 2, 3, 4;");
    EXPECT_TRUE(ExitThroughMenu()) << m_quorin->Log();

    EXPECT_EQ(Sql(m_database, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Leftovers(), "") << "left after a clean exit";
    EXPECT_EQ(Reached(), Everyone()) << "no recipient is skipped";
    const std::vector<SmtpReceived> received = m_smtp->Received();
    EXPECT_LE(received.size(), static_cast<std::size_t>(RECIPIENTS + 1)) << "one kill repeats at most one message";
    std::printf("%zu messages arrived after the kill moment's phase began\n", received.size());

    EXPECT_EQ(Count("1"), RECIPIENTS) << "no reply made a row of its own";
    if (receiving) {
        EXPECT_EQ(WronglyStored(), "") << "every reply is in its own row";
        // A reply read again after the kill is known by its row: stored once, verified once.
        EXPECT_EQ(Count("e_CntRecv = 1"), RECIPIENTS)
            << Sql(m_database, "SELECT e_CntRecv, count(*) FROM Data GROUP BY 1;");
        EXPECT_EQ(Count("e_CntVerify = 1"), RECIPIENTS)
            << Sql(m_database, "SELECT e_CntVerify, count(*) FROM Data GROUP BY 1;");
        for (const SmtpReceived& verification : received)
            EXPECT_NE(verification.content.find(Department(verification.recipients.front())), std::string::npos)
                << "the verification carries its own reply's answers";
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KillJourney, ::testing::ValuesIn(KILL_MOMENTS),
                         [](const auto& info) { return std::string(info.param.name); });

// The form mails through a local mail profile: its inbox a Maildir, its send command the test's SMTP server. Behind
// every reply stands a dangling link in new/, a message that cannot be read.
class KillJourneyOnABadMessage : public KillJourneyBase
{
protected:
    void SetUp() override
    {
        KillJourneyBase::SetUp();
        for (const char* sub : {"/tmp", "/new", "/cur"})
            std::filesystem::create_directories(m_inbox + sub);
        std::filesystem::create_directories(m_home / "config/quorin");
        std::ofstream(m_home / "config/quorin/mail-profiles.ini")
            << "[Office]\ninbox = " << m_inbox << "\nsend = /usr/bin/python3 " QUORIN_SOURCE_DIR
            << "/tests/system/smtp_sendmail.py " << m_smtp->Address() << "\n";
        SaveSettingsBeforeStart([&](CQuorinApp& app) {
            CMailSettings& mail = app.m_defaultPrefs.m_mail.m_mail;
            mail.m_mailSystem = "Simple Mapi32";
            mail.m_profile = "Office";
            mail.m_address = "survey@example.org";
            app.m_pollSettings.m_bSendMail = true;
            app.m_pollSettings.m_readFlags = READ_UNREAD_MESSAGES;
        });
    }

    // Reply n, then its bad neighbour, in the order of their delivery times.
    void DeliverWithABadMessage(int n, const std::string& reply)
    {
        const auto name = [n](long second, const char* kind) {
            return std::to_string(FIRST_DELIVERY + second) + ".M" + std::to_string(n) + kind;
        };
        const std::string good = name(2 * n, ".reply");
        std::ofstream(m_inbox + "/tmp/" + good, std::ios::binary) << reply;
        std::filesystem::rename(m_inbox + "/tmp/" + good, m_inbox + "/new/" + good);
        std::filesystem::create_symlink(m_home / "gone", m_inbox + "/new/" + name(2 * n + 1, ".unreadable"));
    }

    // The bad messages where they came: dangling links in new/.
    std::set<std::string> BadMessages() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_inbox + "/new"))
            if (entry.is_symlink() && !std::filesystem::exists(entry.path()))
                found.insert(entry.path().filename().string());
        return found;
    }

    // The good messages still in the mailbox, read or not.
    std::size_t GoodLeft() const
    {
        std::size_t count = 0;
        for (const char* sub : {"/new", "/cur"})
            for (const auto& entry : std::filesystem::directory_iterator(m_inbox + sub))
                count += entry.is_symlink() ? 0 : 1;
        return count;
    }

    static constexpr long FIRST_DELIVERY = 1700000000;
    const std::string m_inbox = m_home / "mail/inbox";
};

TEST_F(KillJourneyOnABadMessage, ARestartLeavesItWhereItIsAndGoesOnPastIt)
{
    ASSERT_NO_FATAL_FAILURE(PrepareForm());
    RunMailAndProcessing(FORM_WINDOW);
    ASSERT_TRUE(WaitFor([&] { return Requested() == RECIPIENTS; }, WORK_LIMIT)) << Requested();
    ASSERT_EQ(m_smtp->Received().size(), static_cast<std::size_t>(RECIPIENTS));
    int delivered = 0;
    ASSERT_NO_FATAL_FAILURE(
        AnswerEveryRequest([&](const std::string& reply) { DeliverWithABadMessage(++delivered, reply); }));
    const std::set<std::string> bad = BadMessages();
    ASSERT_EQ(bad.size(), static_cast<std::size_t>(RECIPIENTS));
    m_smtp->ForgetReceived();

    if (const DesktopWindow monitor = Front(MONITOR_TITLE); !monitor.id.empty())
        ClickIn(monitor, RUN_BUTTON);
    ASSERT_TRUE(WaitClosely([&] { return Answered() >= RECIPIENTS / 2; }, WORK_LIMIT)) << Answered();
    ASSERT_NO_FATAL_FAILURE(KillQuorin());
    const int stored = Answered();
    std::printf("Killed after %d replies were stored, %zu good ones left in the mailbox\n", stored, GoodLeft());
    EXPECT_LT(stored, RECIPIENTS) << "the kill came while the run was still passing over bad messages";
    EXPECT_EQ(BadMessages(), bad) << "after the kill";

    StartQuorin({m_form});
    RunMailAndProcessing(FORM_WINDOW);
    const auto done = [&] {
        return Answered() == RECIPIENTS && GoodLeft() == 0 && Reached().size() == static_cast<std::size_t>(RECIPIENTS);
    };
    EXPECT_TRUE(WaitFor(done, WORK_LIMIT))
        << Answered() << " answered, " << GoodLeft() << " left in the mailbox, " << Reached().size() << " reached";
    EXPECT_TRUE(ExitThroughMenu()) << m_quorin->Log();

    EXPECT_EQ(Sql(m_database, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(BadMessages(), bad) << "every bad message stays where it was";
    EXPECT_EQ(Count("1"), RECIPIENTS) << "no reply made a row of its own";
    EXPECT_EQ(WronglyStored(), "") << "every reply is in its own row";
    // A kill between a reply's booking and its release from the mailbox stores that one reply again, in its row.
    EXPECT_LE(std::atoi(Sql(m_database, "SELECT sum(e_CntRecv) FROM Data;").c_str()), RECIPIENTS + 1);
    EXPECT_EQ(Reached(), Everyone()) << "every reply had its verification";
    EXPECT_LE(m_smtp->Received().size(), static_cast<std::size_t>(RECIPIENTS + 1))
        << "one kill repeats at most one message";
}

} // namespace
