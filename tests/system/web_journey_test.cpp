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
#include "platform/core/format.h"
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

    // Adds a recipient whose row already holds the answers given, column by column.
    void AddRecipient(const std::string& address, const std::vector<std::pair<std::string, CVariant>>& answers)
    {
        CQNDataSet records;
        ASSERT_TRUE(Doc().OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = address;
        records.m_e_Action = ACTION_INITIAL;
        for (const auto& [column, value] : answers)
            records.SetFieldValue(column, value);
        records.Update();
    }

    // Composes the initial request of the recipient (the first one when none is named) and sends it through the
    // form's mail settings.
    void MailRequest(const std::string& address = {})
    {
        CQNDataSet records;
        ASSERT_TRUE(Doc().OpenQuery(&records, QUERY_ALL));
        while (!address.empty() && !records.IsEOF() && records.m_e_Addr != address)
            records.MoveNext();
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

    void Save() { EXPECT_TRUE(m_document.OnSaveDocument(m_path)); }

    long m_recordId = 0;
    std::string m_path;

private:
    CQuorinDoc m_document;
};

// The web server's folder, with the relay in its cgi-bin.
std::string RelayRoot(const CTempHome& home)
{
    const std::string root = home / "www";
    std::filesystem::create_directories(root + "/cgi-bin");
    std::filesystem::copy_file(QUORIN_RELAY_PATH, root + "/cgi-bin/quorin-relay");
    return root;
}

// A web server that runs the relay, and the mail servers of the survey. The relay may mail only to the form's
// address and send the browser on only to the thanks page, and it mails through the test's SMTP server.
struct CRelaySite
{
    explicit CRelaySite(const CTempHome& home)
        : root(RelayRoot(home)), settings(home / "relay.conf"),
          web(root, {"QUORIN_RELAY_CONFIG=" + settings, "PATH=/usr/bin:/bin"}, home / "httpd.log"),
          pop(home / "pop", {}), smtp(home / "smtp", {})
    {
        std::ofstream(settings) << "sender = " << RELAY_SENDER << "\n"
                                << "sendmail = /usr/bin/python3 " << QUORIN_SOURCE_DIR
                                << "/tests/system/smtp_sendmail.py " << smtp.Address() << " -t -i\n"
                                << "allow_recipient = " << REPLY_ADDRESS << "\n"
                                << "allow_redirect = " << web.Url("/thanks.html") << "\n";
        std::ofstream(root + "/thanks.html") << "<html><body><p>Thank you for your answers.</p></body></html>\n";
    }

    std::string root;
    std::string settings;
    CWebServer web;
    CPopServer pop;
    CSmtpServer smtp;
};

using WebJourney = CDesktopJourney;

TEST_F(WebJourney, AMailedWebFormAnsweredInABrowserComesBackThroughTheRelayIntoItsRow)
{
    const CTempHome& home = m_home;
    CRelaySite site(home);
    CWebServer& web = site.web;
    CPopServer& pop = site.pop;
    CSmtpServer& smtp = site.smtp;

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

namespace {

// The operator's own page for the example form, written as pages are written by hand: inputs without a type and
// with blanks around "=", and a Yes/No whose choice of no answer comes last.
const char* const OPERATOR_PAGE =
    "<html><body><form action=\"%s\" method=\"post\">\n"
    "<input type=hidden name=QNCMD_REDIRECT value=\"\"><input type=hidden name=QNCMD_EMAIL value=\"\">\n"
    "<input type=hidden name=QNCMD_FORMNAME value=\"\"><input type=hidden name=QNCMD_E_ID value=\"\">\n"
    "<input type=checkbox name=Q1_1 value=-1> Sales <input type=checkbox name=Q1_2 value=-1> Support\n"
    "<input type=checkbox name=Q1_3 value=-1> Research\n"
    "<input type=radio name=Q2 value=1> Under a year <input type=radio name=Q2 value=2> Longer\n"
    "<input type=radio name=Q2 value=3> Much longer\n"
    "<p>Team: <input name = \"Q3\" value = \"\"></p>\n"
    "<p>Again? <select name=Q4><option value=-1>Yes</option><option value=0>No</option>"
    "<option value=\"\">Rather not say</option></select></p>\n"
    "<p>Hours: <INPUT NAME=Q5 VALUE=\"\" SIZE=6></p>\n"
    "<textarea name=Q6 rows=3></textarea>\n"
    "<input type=submit value=Send></form></body></html>\n";

} // namespace

TEST_F(WebJourney, AWebPagePostedUnchangedThroughABrowserChangesNoStoredAnswer)
{
    const CTempHome& home = m_home;
    CRelaySite site(home);
    CWebServer& web = site.web;
    CPopServer& pop = site.pop;
    CSmtpServer& smtp = site.smtp;

    // Dora has answered nothing and gets the built-in page; Eve has answered everything and Finn nothing, and
    // both get the operator's page.
    auto survey = std::make_unique<CSurvey>(home, web, pop, smtp);
    survey->AddRecipient("eve@example.org", {{"Q1_1", CVariant(true)},
                                             {"Q1_2", CVariant(false)},
                                             {"Q1_3", CVariant(false)},
                                             {"Q2", CVariant(std::int32_t{2})},
                                             {"Q3", CVariant("Sales")},
                                             {"Q4", CVariant(false)},
                                             {"Q5", CVariant(-12.5)},
                                             {"Q6", CVariant("More coffee")}});
    survey->AddRecipient("finn@example.org", {});
    survey->Save();
    const std::string form = survey->m_path;
    const std::string pagePath = survey->Doc().GetCompanionPath(PATH_WEBFORM);
    std::vector<long> ids;
    for (const char* address : {"dora@example.org", "eve@example.org", "finn@example.org"}) {
        if (std::string_view(address) == "eve@example.org")
            std::ofstream(pagePath) << Sprintf(OPERATOR_PAGE, web.Url("/cgi-bin/quorin-relay"));
        survey->MailRequest(address);
        ids.push_back(survey->m_recordId);
    }
    survey.reset();
    ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == 3; }, MAIL_LIMIT));
    const std::vector<SmtpReceived> requests = smtp.Received();
    smtp.ForgetReceived();

    // Each respondent opens the page and sends it as it came.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const ParsedMail mailed = ParseMailWithPython(requests[i].content, home / "smtp");
        ASSERT_EQ(mailed.attachments.size(), 1u) << requests[i].recipients.front();
        const std::string page = home / ("WebForm" + std::to_string(i) + ".htm");
        std::ofstream(page, std::ios::binary) << mailed.attachments[0].second;
        CProgramRunner browser(
            {"/usr/bin/python3", QUORIN_SOURCE_DIR "/tests/system/fill_web_form.py", "file://" + page});
        ASSERT_EQ(browser.Finish(), web.Url("/thanks.html") + "\nThank you for your answers.\n")
            << requests[i].recipients.front();
        ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == i + 1; }, MAIL_LIMIT));
    }
    for (const SmtpReceived& answer : smtp.Received())
        pop.AddMessage(answer.content);

    SaveSettingsBeforeStart([](CQuorinApp& app) {
        app.m_pollSettings.m_bSendMail = true;
        app.m_pollSettings.m_readFlags = 3;
    });
    StartQuorin({form});
    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
    const std::string database = home / "forms/staff_survey.mdb";
    const auto row = [&](long id) {
        return Sql(database, "SELECT e_WWW, Q1_1, Q1_2, Q1_3, Q2, Q3, Q4, Q5, Q6 FROM Data WHERE e_Id = " +
                                 std::to_string(id) + ";");
    };
    const std::string stored[] = {
        "-1||||||||\n",
        "-1|-1|||2|Sales|0|-12.5|More coffee\n",
        "-1||||||||\n",
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string rows;
        EXPECT_TRUE(WaitFor([&] { return (rows = row(ids[i])) == stored[i]; }, MAIL_LIMIT))
            << requests[i].recipients.front() << ": " << rows;
    }
    EXPECT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT)) << "the answers left the mailbox";
}

// A stranger posts to the relay, again and again, naming someone else's address. With the verification of
// web answers on, that address gets the verification of the first post and nothing after it, run after run.
TEST_F(WebJourney, AStrangersPostsThroughTheRelayMailTheAddressTheyNameOnceAtMost)
{
    const CTempHome& home = m_home;
    CRelaySite site(home);
    CWebServer& web = site.web;
    CPopServer& pop = site.pop;
    CSmtpServer& smtp = site.smtp;
    auto survey = std::make_unique<CSurvey>(home, web, pop, smtp);
    CPrefsVerification& verification = survey->Doc().m_prefs.m_verification;
    verification.m_bUseDefault = false;
    verification.m_bActive = true;
    verification.m_bNoWebVerification = false;
    survey->Save();
    const std::string form = survey->m_path;
    survey.reset();

    const auto post = [&](int times) {
        const std::size_t before = smtp.Received().size();
        for (int i = 0; i < times; ++i) {
            const std::string fields = "QNCMD_EMAIL=" + std::string(REPLY_ADDRESS) +
                                       "&QNCMD_FORMNAME=STAFF_SURVEY&QNCMD_E_ID=0&E_ADDR=victim%40elsewhere.example"
                                       "&Q6=Cheap+watches+" +
                                       std::to_string(i);
            CProgramRunner client({"/usr/bin/python3", "-c",
                                   "import sys, urllib.request\n"
                                   "print(urllib.request.urlopen(sys.argv[1], sys.argv[2].encode()).status)",
                                   web.Url("/cgi-bin/quorin-relay"), fields});
            ASSERT_EQ(client.Finish(), "200\n");
        }
        ASSERT_TRUE(WaitFor([&] { return smtp.Received().size() == before + times; }, MAIL_LIMIT));
        const std::vector<SmtpReceived> received = smtp.Received();
        for (std::size_t i = before; i < received.size(); ++i)
            pop.AddMessage(received[i].content);
    };
    const auto mailedToVictim = [&] {
        int count = 0;
        for (const SmtpReceived& mail : smtp.Received())
            count += mail.recipients.front() == "victim@elsewhere.example" ? 1 : 0;
        return count;
    };

    post(3);
    SaveSettingsBeforeStart([](CQuorinApp& app) {
        app.m_pollSettings.m_bSendMail = true;
        app.m_pollSettings.m_readFlags = 3;
    });
    StartQuorin({form});
    RunMailAndProcessing("^Quorin - staff_survey\\.qnf$");
    ASSERT_TRUE(WaitFor([&] { return mailedToVictim() == 1; }, MAIL_LIMIT));
    const std::string database = home / "forms/staff_survey.mdb";
    EXPECT_TRUE(WaitFor([&] { return Sql(database, "SELECT count(*) FROM Data WHERE e_WWW;") == "3\n"; }, MAIL_LIMIT));

    // Two more posts and two more runs: stored, and mailed nothing.
    post(2);
    RunMailAndProcessing(MONITOR_TITLE);
    ASSERT_TRUE(WaitFor([&] { return pop.Messages().empty(); }, MAIL_LIMIT));
    RunMailAndProcessing(MONITOR_TITLE);
    EXPECT_TRUE(WaitFor([&] { return Sql(database, "SELECT count(*) FROM Data WHERE e_WWW;") == "5\n"; }, MAIL_LIMIT));
    EXPECT_EQ(mailedToVictim(), 1);
    EXPECT_EQ(Sql(database, "SELECT sum(e_CntSent) FROM Data WHERE e_Addr = 'victim@elsewhere.example';"), "1\n");
}

} // namespace
