// Journey 1, its mail half, through the real program on a display of its own with real SMTP and POP3 servers on
// loopback: a run of Mail and Processing mails the form to every imported recipient; a recipient answers in a
// quoted plain reply, another stays silent; the next run stores the answers in the right row and sends the
// verification.

#include "tests/support/mail_servers.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr auto MAIL_LIMIT = std::chrono::seconds(60);

using MailJourney = CDesktopJourney;

// A reply as a mail program writes one: the request quoted with "> ", the answers typed between the brackets of
// the form's fields in their order (an empty answer leaves a field as it was).
std::string QuotedReply(const std::string& request, const std::string& from, const std::vector<std::string>& answers)
{
    std::string text;
    std::size_t field = 0;
    for (std::size_t pos = 0; pos < request.size();) {
        const std::size_t next = request.find("[  ]", pos);
        if (next == std::string::npos || field >= answers.size()) {
            text += request.substr(pos);
            break;
        }
        text += request.substr(pos, next - pos);
        text += answers[field].empty() ? "[  ]" : "[ " + answers[field] + " ]";
        ++field;
        pos = next + 4;
    }
    std::string quoted;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        quoted += "> " + line + "\r\n";
        pos = end + 1;
    }
    return "From: " + from +
           "\r\nTo: survey@example.org\r\nSubject: Re: Staff Survey\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n\r\nHere you are.\r\n\r\n" +
           quoted;
}

TEST_F(MailJourney, ARunMailsEveryRecipientAndTheNextStoresAQuotedReplyInItsRow)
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

    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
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

    // Ann answers; Bob and Carl stay silent.
    std::string annRequest;
    for (const SmtpReceived& mail : smtp.Received())
        if (mail.recipients == std::vector<std::string>{"ann@example.org"})
            annRequest = ParseMailWithPython(mail.content, m_home / "smtp").body;
    ASSERT_FALSE(annRequest.empty());
    smtp.ForgetReceived();
    pop.AddMessage(QuotedReply(annRequest, "ann@example.org",
                               {"X", "", "X", "", "X", "", "", "Sales", "yes", "12.5", "More coffee, please."}));

    RunMailAndProcessing(MONITOR_TITLE);
    // An unmarked choice stays unanswered (Null), not "no".
    const std::string stored = "ann@example.org|-1|-1||-1|2|Sales|-1|12.5|More coffee, please.\n";
    std::string rows;
    EXPECT_TRUE(WaitFor(
        [&] {
            rows = Sql(database, "SELECT e_Addr, e_DataGood, Q1_1, Q1_2, Q1_3, Q2, Q3, Q4, Q5, Q6 FROM Data "
                                 "WHERE e_CntRecv > 0;");
            return rows == stored;
        },
        MAIL_LIMIT))
        << rows;
    EXPECT_EQ(Sql(database, "SELECT count(*) FROM Data;"), "3\n") << "the reply found its row";
    // The verification goes to Ann alone, and her reply has left the mailbox.
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 1; }, MAIL_LIMIT)) << smtp.Received().size();
    EXPECT_EQ(smtp.Received().front().recipients, std::vector<std::string>{"ann@example.org"});
    EXPECT_NE(smtp.Received().front().content.find("Sales"), std::string::npos) << "it shows her answers";
    EXPECT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT));
}

} // namespace
