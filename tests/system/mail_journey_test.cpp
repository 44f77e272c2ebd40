// Journey 1, its mail half, through the real program on a display of its own with real SMTP and POP3 servers on
// loopback: a run of Mail and Processing mails the form to every imported recipient.

#include "tests/support/mail_servers.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr auto MAIL_LIMIT = std::chrono::seconds(60);
// The monitor is a window inside the main window, whose title then names it.
constexpr const char* MONITOR = "^Quorin - Mail And Processing$";
// Its "Run" button, which the keyboard does not reach.
constexpr ScreenPoint RUN_BUTTON = {524, 359};

using MailJourney = CDesktopJourney;

TEST_F(MailJourney, ARunMailsTheFormToEveryRecipient)
{
    CPopServer pop(m_home / "pop", {});
    CSmtpServer smtp(m_home / "smtp", {});
    SaveSettingsBeforeStart([&](CQuorinApp& app) {
        CMailSettings& mail = app.m_defaultPrefs.m_mail.m_mail;
        mail.m_mailSystem = "SMTP/POP";
        mail.m_address = "survey@example.org";
        mail.m_popServer = pop.Address();
        mail.m_popAccount = "ann";
        mail.m_popPassword = "secret";
        mail.m_smtpServer = smtp.Address();
        app.m_pollSettings.m_bSendMail = true;
        app.m_pollSettings.m_readFlags = 3;
    });
    std::filesystem::create_directories(m_home / "forms");
    const std::string form = m_home / "forms/staff_survey.qnf";
    const std::string database = m_home / "forms/staff_survey.mdb";
    std::filesystem::copy_file(QUORIN_SOURCE_DIR "/examples/staff_survey.qnf", form);
    std::ofstream(m_home / "addresses.txt") << "ann@example.org\nbob@example.org\ncarl@example.org\n";

    StartQuorin({form});
    Front("^Quorin - staff_survey\\.qnf$");
    PressKeys({"alt+o", "Return"}); // Form > Lock Document
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(database); }, MAIL_LIMIT));
    Front("^Quorin - staff_survey\\.qnf$");
    PressKeys({"alt+o", "i", "Down", "Return"}); // Form > Import > Text File...
    ChooseFile("Select file with email addresses", m_home / "addresses.txt");
    AnswerBox();

    Front("^Quorin - staff_survey\\.qnf$");
    PressKeys({"alt+w", "Return"}); // Window > Mail and Processing...
    Front(MONITOR);
    ClickAt(RUN_BUTTON);
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 3; }, MAIL_LIMIT)) << smtp.Received().size();
    std::vector<std::string> recipients;
    for (const SmtpReceived& mail : smtp.Received()) {
        EXPECT_EQ(mail.from, "survey@example.org");
        recipients.insert(recipients.end(), mail.recipients.begin(), mail.recipients.end());
        EXPECT_NE(mail.content.find("Please don't remove this..."), std::string::npos) << "it carries its keys";
    }
    std::sort(recipients.begin(), recipients.end());
    EXPECT_EQ(recipients, (std::vector<std::string>{"ann@example.org", "bob@example.org", "carl@example.org"}));
    EXPECT_TRUE(WaitFor(
        [&] {
            return Sql(database, "SELECT e_Addr, e_Action, e_ActionDone, e_CntSent FROM Data ORDER BY e_Id;") ==
                   "ann@example.org|2001|-1|1\nbob@example.org|2001|-1|1\ncarl@example.org|2001|-1|1\n";
        },
        MAIL_LIMIT))
        << Sql(database, "SELECT e_Addr, e_Action, e_ActionDone, e_CntSent FROM Data ORDER BY e_Id;");
}

} // namespace
