// The web journey: the web form that goes out with a request is mailed through a real SMTP server, filled in and
// submitted in headless Chromium, and passes through quorin-relay behind a real web server, which mails the answer
// to the form's reply address; a run of Mail and Processing in the real program reads it from that mailbox and
// stores it in the recipient's row.

#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "engine/processing/reply_key.h"
#include "engine/web/web_answer.h"
#include "foundation/serialization.h"
#include "foundation/uuencode.h"
#include "mail/mail_message.h"
#include "mail/transports/smtp_pop_transport.h"
#include "tests/support/mail_servers.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_mail_settings.h"
#include "tests/system/desktop_journey.h"
#include "tests/system/wait.h"
#include "tests/system/web_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr auto MAIL_LIMIT = std::chrono::seconds(60);
constexpr const char* REPLY_ADDRESS = SURVEY_ADDRESS;
constexpr const char* RELAY_SENDER = "relay@example.org";

// The example form, saved in the home, locked, with its web settings pointing at the relay and one recipient.
class CSurvey
{
public:
    CSurvey(const CTempHome& home, const CWebServer& web, const CPopServer& pop, const CSmtpServer& smtp)
    {
        std::filesystem::create_directories(home / "forms");
        m_path = home / "forms/staff_survey.qnf";
        std::filesystem::copy_file(QUORIN_SOURCE_DIR "/examples/staff_survey.qnf", m_path);
        EXPECT_TRUE(m_document.OnOpenDocument(m_path));
        m_document.OnLock();
        EXPECT_TRUE(Doc().m_bLocked);

        CPrefs& prefs = Doc().m_prefs;
        prefs.m_mail.m_bUseDefault = false;
        UseTestServers(prefs.m_mail.m_mail, pop.Address(), smtp.Address());
        prefs.m_www.m_bUseDefault = false;
        prefs.m_www.m_bAttachWebForm = true;
        prefs.m_www.m_cgiUrl = web.Url("/cgi-bin/quorin-relay");
        prefs.m_www.m_cgiRedirect = web.Url("/thanks.html");

        CQNDataSet records;
        EXPECT_TRUE(Doc().OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = "dora@example.org";
        records.m_e_Action = ACTION_INITIAL;
        records.Update();
        EXPECT_TRUE(m_document.OnSaveDocument(m_path));
    }
    ~CSurvey() { m_document.OnCloseDocument(); }

    CQNDoc& Doc() { return m_document.m_qnDoc; }

    // Composes the initial request of the one recipient and sends it through the form's mail settings.
    void MailRequest()
    {
        CQNDataSet records;
        ASSERT_TRUE(Doc().OpenQuery(&records, QUERY_ALL));
        ASSERT_FALSE(records.IsEOF());
        m_recordId = records.m_e_Id;
        records.Edit();
        CMailMessage message;
        ASSERT_TRUE(Doc().ComposeMessage(&records, nullptr, &message, ACTION_INITIAL, false, nullptr));
        records.CancelUpdate();
        CMailService_SMTPPOP service;
        service.LogOn(nullptr, Doc().m_prefs.m_mail.m_mail, false, false, 0);
        ASSERT_TRUE(service.SendMessage(message, false));
        service.LogOff();
    }

    long m_recordId = 0;
    std::string m_path;

private:
    CQuorinDoc m_document;
};

// The relay's settings: it may mail only to the form's address and send the browser on only to the thanks page,
// and it mails through the test's SMTP server.
void WriteRelaySite(const std::string& root, const std::string& settings, const CWebServer& web,
                    const CSmtpServer& smtp)
{
    std::ofstream(settings) << "sender = " << RELAY_SENDER << "\n"
                            << "sendmail = /usr/bin/python3 " << QUORIN_SOURCE_DIR "/tests/system/smtp_sendmail.py "
                            << smtp.Address() << " -t -i\n"
                            << "allow_recipient = " << REPLY_ADDRESS << "\n"
                            << "allow_redirect = " << web.Url("/thanks.html") << "\n";
    std::ofstream(root + "/thanks.html") << "<html><body><p>Thank you for your answers.</p></body></html>\n";
}

using WebJourney = CDesktopJourney;

TEST_F(WebJourney, AMailedWebFormAnsweredInABrowserComesBackThroughTheRelayIntoItsRow)
{
    const CTempHome& home = m_home;
    const std::string root = home / "www";
    std::filesystem::create_directories(root + "/cgi-bin");
    std::filesystem::copy_file(QUORIN_RELAY_PATH, root + "/cgi-bin/quorin-relay");
    const std::string relaySettings = home / "relay.conf";
    CWebServer web(root, {"QUORIN_RELAY_CONFIG=" + relaySettings, "PATH=/usr/bin:/bin"}, home / "httpd.log");
    CPopServer pop(home / "pop", {});
    CSmtpServer smtp(home / "smtp", {});
    WriteRelaySite(root, relaySettings, web, smtp);

    auto survey = std::make_unique<CSurvey>(home, web, pop, smtp);
    survey->MailRequest();
    const long recordId = survey->m_recordId;
    const std::string form = survey->m_path;
    survey.reset();
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 1; }, MAIL_LIMIT));
    const SmtpReceived request = smtp.Received().front();
    EXPECT_EQ(request.recipients, std::vector<std::string>{"dora@example.org"});
    const ParsedMail mailed = ParseMailWithPython(request.content, home / "smtp");
    ASSERT_EQ(mailed.attachments.size(), 1u);
    EXPECT_EQ(mailed.attachments[0].first, "WebForm.htm");
    smtp.ForgetReceived();

    // The respondent saves the attachment and opens it in the browser.
    const std::string page = home / "WebForm.htm";
    std::ofstream(page, std::ios::binary) << mailed.attachments[0].second;
    CProgramRunner browser({"/usr/bin/python3", QUORIN_SOURCE_DIR "/tests/system/fill_web_form.py", "file://" + page,
                            "Q1_1=on", "Q1_3=on", "Q2=2", "Q3=Sales", "Q4=-1", "Q5=12.5", "Q6=More coffee, please."});
    const std::string arrived = browser.Finish();
    ASSERT_EQ(arrived, web.Url("/thanks.html") + "\nThank you for your answers.\n");

    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 1; }, MAIL_LIMIT)) << arrived;
    const SmtpReceived answer = smtp.Received().front();
    EXPECT_EQ(answer.from, RELAY_SENDER);
    EXPECT_EQ(answer.recipients, std::vector<std::string>{REPLY_ADDRESS});

    // Between its two keys the mail carries the posted fields, which name the form and the recipient's row.
    const ParsedMail answerMail = ParseMailWithPython(answer.content, home / "smtp");
    CQNFormKey key;
    ASSERT_TRUE(key.Locate(answerMail.body)) << answerMail.body;
    EXPECT_EQ(key.m_status, KEYS_GOOD);
    EXPECT_EQ(key.m_formName, "STAFF_SURVEY");
    EXPECT_EQ(key.m_recordId, recordId);
    EXPECT_EQ(key.m_version, 1);
    CWWWForm posted;
    const std::vector<std::uint8_t> bytes =
        UuDecode(std::string_view(answerMail.body)
                     .substr(static_cast<std::size_t>(key.m_bodyStart), static_cast<std::size_t>(key.m_bodyLength)));
    ASSERT_TRUE(LoadObjectFromBytes(bytes, posted, false));
    const struct
    {
        const char* name;
        const char* value;
    } fields[] = {
        {"Q1_1", "-1"},
        {"Q1_3", "-1"},
        {"Q2", "2"},
        {"Q3", "Sales"},
        {"Q4", "-1"},
        {"Q5", "12.5"},
        {"Q6", "More coffee, please."},
        {"QNCMD_EMAIL", REPLY_ADDRESS},
        {"QNCMD_FORMNAME", "STAFF_SURVEY"},
    };
    for (const auto& f : fields) {
        const std::string* value = posted.FindValue(f.name);
        ASSERT_TRUE(value) << f.name << " was not posted";
        EXPECT_EQ(*value, f.value) << f.name;
    }
    EXPECT_FALSE(posted.FindValue("Q1_2")) << "an unchecked box posts nothing";

    // The answer reaches the form's mailbox, and the program reads it there.
    pop.AddMessage(answer.content);
    smtp.ForgetReceived();
    SaveSettingsBeforeStart([](CQuorinApp& app) {
        app.m_pollSettings.m_bSendMail = true;
        app.m_pollSettings.m_readFlags = 3;
    });
    StartQuorin({form});
    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
    const std::string database = home / "forms/staff_survey.mdb";
    const std::string query = "SELECT e_WWW, e_DataGood, Q1_1, Q1_2, Q1_3, Q2, Q3, Q4, Q5, Q6 FROM Data WHERE e_Id = " +
                              std::to_string(recordId) + ";";
    const std::string stored = "-1|-1|-1||-1|2|Sales|-1|12.5|More coffee, please.\n";
    std::string rows;
    EXPECT_TRUE(WaitFor([&] { return (rows = Sql(database, query)) == stored; }, MAIL_LIMIT)) << rows;
    EXPECT_EQ(Sql(database, "SELECT count(*) FROM Data;"), "1\n") << "the answer found its row";
    EXPECT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT)) << "the answer left the mailbox";
}

} // namespace
