// Journey 3 through the real program on a display of its own, with real SMTP and POP3 servers on loopback: the
// program is killed outright at a moment of sending or of receiving, started again on the same home and run until
// its work is done. The database must pass its integrity check, every recipient must have had the request, each
// kill may repeat at most the one request that was going out, and every reply must end up in its own row.

#include "tests/support/mail_servers.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <csignal>
#include <filesystem>
#include <fstream>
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
};

struct KillMoment
{
    const char* name;
    Phase phase;
    // The kill comes once this many requests reached the SMTP server, or this many replies are stored.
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

class KillJourney : public CDesktopJourney, public ::testing::WithParamInterface<KillMoment>
{
protected:
    void SetUp() override
    {
        CDesktopJourney::SetUp();
        m_pop = std::make_unique<CPopServer>(m_home / "pop", CPopServer::Options{});
        m_smtp = std::make_unique<CSmtpServer>(m_home / "smtp", CSmtpServer::Options{});
        SaveSettingsBeforeStart([&](CQuorinApp& app) {
            CMailSettings& mail = app.m_defaultPrefs.m_mail.m_mail;
            mail.m_mailSystem = "SMTP/POP";
            mail.m_address = "survey@example.org";
            mail.m_popServer = m_pop->Address();
            mail.m_popAccount = "ann";
            mail.m_popPassword = "secret";
            mail.m_smtpServer = m_smtp->Address();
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

    // A reply to each request that arrived, with its recipient's department written in.
    void AnswerEveryRequest()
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
            m_pop->AddMessage("From: " + address + "\r\nTo: survey@example.org\r\nSubject: Re: Staff Survey\r\n" +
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
        ASSERT_NO_FATAL_FAILURE(AnswerEveryRequest());
        m_smtp->ForgetReceived();
        // The monitor is still open and in front: "Run" once more.
        if (const DesktopWindow monitor = Front(MONITOR_TITLE); !monitor.id.empty())
            ClickIn(monitor, RUN_BUTTON);
        ASSERT_TRUE(WaitClosely([&] { return Answered() >= moment.doneAtKill; }, WORK_LIMIT));
        ASSERT_NO_FATAL_FAILURE(KillQuorin());
        const int stored = Answered();
        std::printf("Killed after %d replies were stored, %zu left in the mailbox\n", stored, m_pop->Messages().size());
        EXPECT_LT(stored, RECIPIENTS) << "the kill came after the receiving";
    }

    StartQuorin({m_form});
    RunMailAndProcessing(FORM_WINDOW);
    // With replies, what goes out after the restart are their verifications, which book the rows anew.
    const bool receiving = moment.phase == Phase::Receiving;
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
    std::set<std::string> everyone;
    for (int n = 1; n <= RECIPIENTS; ++n)
        everyone.insert(Recipient(n));
    EXPECT_EQ(Reached(), everyone) << "no recipient is skipped";
    const std::vector<SmtpReceived> received = m_smtp->Received();
    EXPECT_LE(received.size(), static_cast<std::size_t>(RECIPIENTS + 1)) << "one kill repeats at most one message";
    std::printf("%zu messages arrived after the kill moment's phase began\n", received.size());

    EXPECT_EQ(Count("1"), RECIPIENTS) << "no reply made a row of its own";
    if (moment.phase == Phase::Receiving) {
        std::string wrong;
        for (int n = 1; n <= RECIPIENTS; ++n) {
            const std::string address = Recipient(n);
            const std::string row = Sql(m_database, "SELECT Q3 FROM Data WHERE e_Addr = '" + address + "';");
            if (row != Department(address) + "\n")
                wrong += address + ": " + row;
        }
        EXPECT_EQ(wrong, "") << "every reply is in its own row";
        for (const SmtpReceived& verification : received)
            EXPECT_NE(verification.content.find(Department(verification.recipients.front())), std::string::npos)
                << "the verification carries its own reply's answers";
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KillJourney, ::testing::ValuesIn(KILL_MOMENTS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
