// One program for each form, through real program processes on a display of their own: a start while the first one
// still asks its first-start question hands its file over and ends; without a session bus, a second program on the
// same form opens it but leaves its mail to the first one, with real SMTP and POP3 servers on loopback.

#include "engine/document/quorin_doc.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr auto WORK_LIMIT = std::chrono::seconds(60);
constexpr const char* FORM_WINDOW = "^Quorin - staff_survey\\.qnf$";
constexpr int RECIPIENTS = 3;

class OneProgram : public CDesktopJourney
{
protected:
    // Another start of the program, on the display of the moment, with a log of its own.
    std::unique_ptr<CProgramProcess> StartAnother(const std::vector<std::string>& arguments, const std::string& log,
                                                  std::vector<std::string> variables = {})
    {
        variables.push_back("QT_QPA_PLATFORM=xcb");
        return std::make_unique<CProgramProcess>(QUORIN_PROGRAM, arguments, m_home / log, variables);
    }
};

TEST_F(OneProgram, AStartWhileTheFirstStartBoxIsUpHandsItsFileOverAndEnds)
{
    for (const char* name : {"first.qnf", "second.qnf"}) {
        CQuorinDoc form;
        ASSERT_TRUE(form.OnSaveDocument(m_home / name));
    }
    // A newcomer's first start: no settings yet, so the program asks about them before anything else.
    StartQuorin({m_home / "first.qnf"});
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() == 1; }, WINDOW_LIMIT)) << WindowTitles();

    const struct
    {
        const char* why;
        std::vector<std::string> arguments;
        bool endsWell;
    } starts[] = {
        {"with a file", {m_home / "second.qnf"}, true},
        {"without one", {}, true},
        // The client of a hidden start talks to the program that runs.
        {"for an automation client", {"--automation"}, false},
    };
    int n = 0;
    for (const auto& start : starts) {
        auto another = StartAnother(start.arguments, "another-" + std::to_string(++n) + ".log");
        EXPECT_TRUE(WaitFor([&] { return !another->Running(); }, WINDOW_LIMIT))
            << start.why << ": it runs beside the first; there are " << WindowTitles();
        EXPECT_EQ(another->Stop(std::chrono::seconds(1)), start.endsWell) << start.why << ": " << another->Log();
        EXPECT_EQ(Boxes().size(), 1u) << start.why << ": only the first start asks; there are " << WindowTitles();
    }

    // Answered, the first start opens its own file and then the one it was handed, in its one main window.
    AnswerBox();
    EXPECT_TRUE(WaitForWindow("^Quorin - second\\.qnf$")) << WindowTitles();
    EXPECT_EQ(FindWindows("^Quorin").size(), 1u) << WindowTitles();
    EXPECT_TRUE(m_quorin->Running());
}

class OneProgramWithoutABus : public OneProgram
{
protected:
    void SetUp() override
    {
        OneProgram::SetUp();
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
            addresses << "person" << n << "@example.org\n";
    }

    void TearDown() override
    {
        OneProgram::TearDown();
        m_smtp.reset();
        m_pop.reset();
    }

    std::unique_ptr<CProgramProcess> StartWithoutABus(const std::string& log)
    {
        return StartAnother({m_form}, log, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_home / "no-bus")});
    }

    int Count(const std::string& condition) const
    {
        return std::atoi(Sql(m_database, "SELECT count(*) FROM Data WHERE " + condition + ";").c_str());
    }

    // A reply to each request that arrived: its text sent back as it came.
    void AnswerEveryRequest()
    {
        std::filesystem::create_directories(m_home / "parsed");
        for (const SmtpReceived& request : m_smtp->Received())
            m_pop->AddMessage("From: " + request.recipients.front() +
                              "\r\nTo: survey@example.org\r\nSubject: Re: Staff Survey\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
                              ParseMailWithPython(request.content, m_home / "parsed").body);
    }

    std::unique_ptr<CPopServer> m_pop;
    std::unique_ptr<CSmtpServer> m_smtp;
    const std::string m_form = m_home / "forms/staff_survey.qnf";
    const std::string m_database = m_home / "forms/staff_survey.mdb";
};

TEST_F(OneProgramWithoutABus, ASecondProgramOnTheFormLeavesItsMailToTheFirst)
{
    // The first program locks the form, gives it its recipients and mails them.
    m_quorin = StartWithoutABus("first.log");
    Front(FORM_WINDOW);
    PressKeys({"alt+o", "Return"}); // Form > Lock Document
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_database); }, WORK_LIMIT));
    Front(FORM_WINDOW);
    PressKeys({"alt+o", "i", "Down", "Return"}); // Form > Import > Text File...
    ChooseFile("Select file with email addresses", m_home / "addresses.txt");
    AnswerBox();
    ASSERT_EQ(Count("1"), RECIPIENTS);
    RunMailAndProcessing(FORM_WINDOW);
    ASSERT_TRUE(WaitFor([&] { return Count("e_CntSent >= 1") == RECIPIENTS; }, WORK_LIMIT));
    ASSERT_EQ(m_smtp->Received().size(), static_cast<std::size_t>(RECIPIENTS));
    AnswerEveryRequest();

    {
        // The second program, on a screen of its own so that its windows are told from the first one's: it opens
        // the form, but its run takes neither the replies nor sends anything, and says why.
        CXDisplay secondScreen;
        auto second = StartWithoutABus("second.log");
        RunMailAndProcessing(FORM_WINDOW);
        EXPECT_TRUE(WaitForWindow(BOX_TITLE)) << "no word of why nothing ran; there are " << WindowTitles();
        EXPECT_EQ(m_pop->Messages().size(), static_cast<std::size_t>(RECIPIENTS)) << "the second program read them";
        EXPECT_EQ(Count("e_CntRecv >= 1"), 0);
        EXPECT_EQ(m_smtp->Received().size(), static_cast<std::size_t>(RECIPIENTS));
        PressKeys({"Return"});
        EXPECT_TRUE(WaitForNoWindow(BOX_TITLE));
        EXPECT_TRUE(second->Running());
    }

    // The first program runs the form on: its next run takes every reply. Its monitor is still open and in front.
    if (const DesktopWindow monitor = Front(MONITOR_TITLE); !monitor.id.empty())
        ClickIn(monitor, RUN_BUTTON);
    EXPECT_TRUE(WaitFor([&] { return Count("e_CntRecv >= 1") == RECIPIENTS && m_pop->Messages().empty(); }, WORK_LIMIT))
        << Count("e_CntRecv >= 1") << " stored, " << m_pop->Messages().size() << " left in the mailbox";
}

} // namespace
