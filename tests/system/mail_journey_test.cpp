// The form journey, its mail half, through the real program on a display of its own with real SMTP and POP3 servers on
// loopback: a run of Mail and Processing mails the form to every imported recipient; the answers come back as a
// quoted plain reply, an HTML-only reply and a reply without keys, and one recipient stays silent; the next run
// stores each answer in its row and sends the verifications, and the report counts them. A stranger's answer
// to another's request, and a mail program's automatic answer, change nothing that is not theirs.

#include "tests/support/file_bytes.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_mail_settings.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr auto MAIL_LIMIT = std::chrono::seconds(60);

class MailJourney : public CDesktopJourney
{
protected:
    // Starts Quorin on a copy of the example form at the path, mailing through the servers, then locks the form
    // and imports the addresses, a line each.
    void LockAndImport(const CPopServer& pop, const CSmtpServer& smtp, const std::string& form,
                       const std::string& addresses)
    {
        SaveSettingsBeforeStart([&](CQuorinApp& app) {
            UseTestServers(app.m_defaultPrefs.m_mail.m_mail, pop.Address(), smtp.Address());
            app.m_pollSettings.m_bSendMail = true;
            app.m_pollSettings.m_readFlags = 3;
        });
        std::filesystem::create_directories(std::filesystem::path(form).parent_path());
        std::filesystem::copy_file(QUORIN_SOURCE_DIR "/examples/staff_survey.qnf", form);
        std::ofstream(m_home / "addresses.txt") << addresses;

        StartQuorin({form});
        Front("^Quorin - staff_survey\\.qnf$");
        PressKeys({"alt+o", "Return"}); // Form > Lock Document
        const std::string database = std::filesystem::path(form).replace_extension(".mdb");
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(database); }, MAIL_LIMIT));
        Front("^Quorin - staff_survey\\.qnf$");
        PressKeys({"alt+o", "i", "Down", "Return"}); // Form > Import > Text File...
        ChooseFile("Select file with email addresses", m_home / "addresses.txt");
        AnswerBox();
    }
};

// The request with the answers typed between the brackets of the form's fields in their order (an empty answer
// leaves a field as it was), in lines without their line ends.
std::vector<std::string> Answered(const std::string& request, const std::vector<std::string>& answers)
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
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string Reply(const std::string& from, const std::string& contentType, const std::string& body)
{
    return "From: " + from + "\r\nTo: survey@example.org\r\nSubject: Re: Staff Survey\r\nContent-Type: " + contentType +
           "; charset=us-ascii\r\n\r\n" + body;
}

// A plain reply that quotes the request with "> "; without keys when the sender cut them away.
std::string QuotedReply(const std::string& from, const std::vector<std::string>& lines, bool keepKeys = true)
{
    std::string body = "Here you are.\r\n\r\n";
    for (const std::string& line : lines)
        if (keepKeys || line.find("{####") == std::string::npos)
            body += "> " + line + "\r\n";
    return Reply(from, "text/plain", body);
}

// A reply from a mail program that writes HTML only, the request in a quotation block.
std::string HtmlReply(const std::string& from, const std::vector<std::string>& lines)
{
    std::string body = "<html><body><p>Here you are.</p>\r\n<blockquote>\r\n";
    for (const std::string& line : lines) {
        std::string escaped;
        for (char c : line)
            escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        body += escaped + "<br>\r\n";
    }
    return Reply(from, "text/html", body + "</blockquote></body></html>\r\n");
}

TEST_F(MailJourney, ARunMailsEveryRecipientAndTheNextStoresEachKindOfReplyInItsRow)
{
    CPopServer pop(m_home / "pop", {});
    CSmtpServer smtp(m_home / "smtp", {});
    const std::string form = m_home / "forms/staff_survey.qnf";
    const std::string database = m_home / "forms/staff_survey.mdb";
    ASSERT_NO_FATAL_FAILURE(
        LockAndImport(pop, smtp, form, "ann@example.org\nbob@example.org\ncarl@example.org\ndora@example.org\n"));

    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 4; }, MAIL_LIMIT)) << smtp.Received().size();
    std::vector<std::string> recipients;
    for (const SmtpReceived& mail : smtp.Received()) {
        EXPECT_EQ(mail.from, "survey@example.org");
        recipients.insert(recipients.end(), mail.recipients.begin(), mail.recipients.end());
        EXPECT_NE(mail.content.find("Please don't remove this..."), std::string::npos) << "it carries its keys";
    }
    std::sort(recipients.begin(), recipients.end());
    EXPECT_EQ(recipients,
              (std::vector<std::string>{"ann@example.org", "bob@example.org", "carl@example.org", "dora@example.org"}));
    EXPECT_TRUE(WaitFor(
        [&] {
            return Sql(database, "SELECT e_Addr, e_Action, e_ActionDone, e_CntSent FROM Data ORDER BY e_Id;") ==
                   "ann@example.org|2001|-1|1\nbob@example.org|2001|-1|1\ncarl@example.org|2001|-1|1\n"
                   "dora@example.org|2001|-1|1\n";
        },
        MAIL_LIMIT))
        << Sql(database, "SELECT e_Addr, e_Action, e_ActionDone, e_CntSent FROM Data ORDER BY e_Id;");

    // Ann quotes the request in plain text, Bob's mail program writes HTML only, Carl cuts the keys away, Dora
    // stays silent.
    std::map<std::string, std::string> requests;
    for (const SmtpReceived& mail : smtp.Received())
        requests[mail.recipients.front()] = ParseMailWithPython(mail.content, m_home / "smtp").body;
    smtp.ForgetReceived();
    pop.AddMessage(
        QuotedReply("ann@example.org", Answered(requests["ann@example.org"], {"X", "", "X", "", "X", "", "", "Sales",
                                                                              "yes", "12.5", "More coffee, please."})));
    pop.AddMessage(HtmlReply("bob@example.org", Answered(requests["bob@example.org"],
                                                         {"", "X", "", "X", "", "", "", "Support", "no", "3"})));
    pop.AddMessage(QuotedReply(
        "carl@example.org", Answered(requests["carl@example.org"], {"", "", "", "", "", "", "X", "Warehouse"}), false));

    RunMailAndProcessing(MONITOR_TITLE);
    // An unmarked choice stays unanswered (Null), not "no". A reply without keys is given to the form whose text it
    // matches, in a row of its own, as nothing names the row it belongs to.
    const std::string stored = "1|ann@example.org|-1|-1||-1|2|Sales|-1|12.5|More coffee, please.|0\n"
                               "2|bob@example.org|-1||-1||1|Support|0|3.0||0\n"
                               "5|carl@example.org|-1||||4|Warehouse||||-1\n";
    std::string rows;
    EXPECT_TRUE(WaitFor(
        [&] {
            rows = Sql(database, "SELECT e_Id, e_Addr, e_DataGood, Q1_1, Q1_2, Q1_3, Q2, Q3, Q4, Q5, Q6, e_New "
                                 "FROM Data WHERE e_CntRecv > 0 ORDER BY e_Id;");
            return rows == stored;
        },
        MAIL_LIMIT))
        << rows;
    EXPECT_EQ(Sql(database, "SELECT e_Addr FROM Data WHERE NOT e_CntRecv > 0 ORDER BY e_Id;"),
              "carl@example.org\ndora@example.org\n")
        << "the silent recipients' rows wait";
    // Every reply that was read is verified, with its answers, and has left the mailbox.
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 3; }, MAIL_LIMIT)) << smtp.Received().size();
    std::map<std::string, std::string> verifications;
    for (const SmtpReceived& mail : smtp.Received())
        verifications[mail.recipients.front()] = mail.content;
    EXPECT_NE(verifications["ann@example.org"].find("Sales"), std::string::npos);
    EXPECT_NE(verifications["bob@example.org"].find("Support"), std::string::npos);
    EXPECT_NE(verifications["carl@example.org"].find("Warehouse"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT));

    // The report counts the three good answers in the group "Total" for every question.
    const std::string document = Quoted(CallQuorin("/com/kestrane/Quorin", "com.kestrane.Quorin.CreateDocument"));
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(CallQuorin(document, "com.kestrane.Quorin.Document.Open", {form}), "(true,)\n");
    const std::string report = m_home / "report.htm";
    CallQuorin(document, "com.kestrane.Quorin.Document.RunReports", {report, "@av []", "@av []"});
    CallQuorin(document, "com.kestrane.Quorin.Document.Release");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(report); }, MAIL_LIMIT));
    const std::string page = FileText(report);
    const std::string totalOfThree = "># Total</font></b></td>\r\n  <td align=center BGCOLOR=\"#c0c0c0\" "
                                     "class=\"QuestRespFixedCX\"><font face=\"Helvetica, Arial\">3</font>";
    std::size_t questions = 0;
    for (std::size_t at = page.find(totalOfThree); at != std::string::npos; at = page.find(totalOfThree, at + 1))
        ++questions;
    EXPECT_EQ(questions, 6u) << page;
}

TEST_F(MailJourney, AStrangersAnswerLeavesTheRowToItsRecipientAndTheListSaysSo)
{
    CPopServer pop(m_home / "pop", {});
    CSmtpServer smtp(m_home / "smtp", {});
    const std::string form = m_home / "forms/staff_survey.qnf";
    const std::string database = m_home / "forms/staff_survey.mdb";
    ASSERT_NO_FATAL_FAILURE(LockAndImport(pop, smtp, form, "ann@example.org\nbob@example.org\n"));
    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 2; }, MAIL_LIMIT)) << smtp.Received().size();

    // Eve has Bob's request and answers it; Bob's mail program answers the verification by itself.
    std::map<std::string, std::string> requests;
    for (const SmtpReceived& mail : smtp.Received())
        requests[mail.recipients.front()] = ParseMailWithPython(mail.content, m_home / "smtp").body;
    const std::string bobs = requests["bob@example.org"];
    const std::string anns = requests["ann@example.org"];
    smtp.ForgetReceived();
    pop.AddMessage(QuotedReply("Eve <eve@example.net>", Answered(bobs, {"X", "", "", "", "", "", "", "Sales"})));
    RunMailAndProcessing(MONITOR_TITLE);
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 1; }, MAIL_LIMIT)) << smtp.Received().size();
    EXPECT_EQ(smtp.Received().front().recipients, std::vector<std::string>{"bob@example.org"});
    EXPECT_EQ(Sql(database, "SELECT e_Id, e_Addr, e_CntRecv, Q3 FROM Data ORDER BY e_Id;"),
              "1|ann@example.org|0|\n2|bob@example.org|1|Sales\n");
    EXPECT_EQ(Sql(database, "SELECT substr(e_Message, 1, 54) FROM Data WHERE e_Id = 2;"),
              "Sent by eve@example.net, not by this row's recipient.\r\n");

    const std::string verification = ParseMailWithPython(smtp.Received().front().content, m_home / "smtp").body;
    smtp.ForgetReceived();
    std::string automatic = "From: bob@example.org\r\nTo: survey@example.org\r\nSubject: Away\r\n"
                            "Auto-Submitted: auto-replied\r\nContent-Type: text/plain\r\n\r\nI am away.\r\n\r\n";
    for (const std::string& line : Answered(verification, {}))
        automatic += "> " + line + "\r\n";
    pop.AddMessage(automatic);
    RunMailAndProcessing(MONITOR_TITLE);
    ASSERT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT));

    // Ann's answer comes in a later run; her verification is all that is sent.
    pop.AddMessage(QuotedReply("ann@example.org", Answered(anns, {"", "X", "", "", "", "", "", "Support"})));
    const bool verified = WaitFor(
        [&] {
            RunMailAndProcessing(MONITOR_TITLE);
            return WaitFor([&] { return !smtp.Received().empty(); }, std::chrono::seconds(5));
        },
        MAIL_LIMIT);
    ASSERT_TRUE(verified);
    ASSERT_EQ(smtp.Received().size(), 1u) << "an automatic answer is not verified";
    EXPECT_EQ(smtp.Received().front().recipients, std::vector<std::string>{"ann@example.org"});
    const std::string booked = "SELECT e_Id, e_CntRecv, e_CntVerify, e_ActionDone FROM Data ORDER BY e_Id;";
    EXPECT_TRUE(WaitFor([&] { return Sql(database, booked) == "1|1|1|-1\n2|2|2|-1\n"; }, MAIL_LIMIT))
        << Sql(database, booked);
}

} // namespace
