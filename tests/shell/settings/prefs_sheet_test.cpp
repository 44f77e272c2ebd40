/*
 * Works the settings sheet the way a user does, with clicks and keys, and checks what reaches the
 * settings afterwards. A test prepares the fixture's document or defaults and calls Run, which
 * opens the modal sheet and plays the test's actions inside the sheet's event loop. The actions
 * find controls by page and object name, edit them and close the sheet with OK or Cancel. By
 * default the mail systems and the file chooser give prepared answers; two flags of the fixture
 * bring in the program's own.
 */
#include "shell/settings/prefs_sheet.h"

#include "foundation/errors.h"
#include "foundation/ui/table_combo_box.h"
#include "shell/settings/mail_systems.h"

#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The pages of a document's sheet, by index.
enum DocumentPage
{
    // Index into the document's seven pages. The defaults sheet has no form page, so there the
    // same pages lie one lower: outgoing forms is 4 here and 3 there.
    FORM_PAGE = 0,
    MAIL_PAGE = 1,
    WEB_PAGE = 2,
    API_PAGE = 3,
    OUTGOING_PAGE = 4,
    REMINDER_PAGE = 5,
    VERIFICATION_PAGE = 6,
};

// A fixed set of mail systems. Two can be described; Broken is in the list but cannot be made,
// which gives the page a name to offer whose description fails.
class CTestMailSystems : public CMailSystems
{
public:
    std::vector<std::string> List() override { return m_names; }
    MailSystemInfo Describe(const std::string& name, const CMailSettings&) override
    {
        // Only a mail system that this machine has can be made.
        if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            ThrowKSException("Unable to create mail service '" + name + "'");
        if (name == "Simple Mapi32")
            return {{"Work", "home", "Archive"}, 7};
        if (name == "SMTP/POP")
            return {{}, 121};
        // Broken ends here. A name that is not in the list was already refused above, so emptying
        // m_names makes even Simple Mapi32 fail.
        ThrowKSException("Unable to create mail service '" + name + "'");
    }

    // Open to the tests, one of which empties it to play a machine without mail systems.
    std::vector<std::string> m_names = {"Simple Mapi32", "SMTP/POP", "Broken"};
};

// Searches the page and not the whole sheet, because object names repeat between pages: 1047 is on
// both the form and the mail page. With QWidget as T any kind of control matches. A missing one
// throws, since a reference has to be returned, and Run turns that into a test failure.
template <class T>
T& Control(CPrefsSheet& sheet, int page, const char* id)
{
    T* control = sheet.Page(page)->findChild<T*>(QString::fromLatin1(id));
    if (!control)
        throw std::runtime_error(std::string("no control ") + id);
    return *control;
}

// Clicks the tab instead of setting the index, so the change goes the way of a user's and the
// sheet can refuse it, as it does while a page holds a bad number.
void ShowPage(CPrefsSheet& sheet, int index)
{
    QTabBar* bar = sheet.findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Types the text, also characters that no key of the test keyboard has.
void Type(QWidget& field, const QString& text)
{
    for (const QChar c : text) {
        // ASCII goes through keyClick. The e with acute accent, U+00E9, is 233 and so not below
        // 128; it is sent as a hand-made event that carries the character as its text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(&field, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &release);
    }
}

// Replaces the whole content: select all, delete, type. An empty text just clears the field, which
// the range checks use.
void Retype(QWidget& field, const QString& text)
{
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Backspace);
    Type(field, text);
}

void Click(QWidget& button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

// Presses the button named 1. The sheet need not close: with a number out of range it stays open
// and shows a message.
void PressOk(CPrefsSheet& sheet)
{
    Click(*sheet.findChild<QPushButton*>(QStringLiteral("1")));
}

void PressCancel(CPrefsSheet& sheet)
{
    Click(*sheet.findChild<QPushButton*>(QStringLiteral("2")));
}

// The stored form of the settings with the mail account left out, whose passwords are stored with a fresh nonce
// each time; the account is compared by itself.
std::vector<std::uint8_t> Image(const CPrefs& prefs)
{
    CPrefs copy = prefs;
    copy.m_localReportLocation = prefs.m_localReportLocation;
    copy.m_mail.m_mail = CMailSettings();
    CArchive archive;
    copy.Serialize(archive);
    return archive.TakeBytes();
}

// Holds defaults and a document that differ on the mail, web, API, outgoing, reminder and
// verification pages, so that a test can tell from a value whose it is: the tab size is 5 in the
// defaults and 4 in the document, the reminder limit 2 and 3.
class SettingsSheet : public ::testing::Test
{
protected:
    SettingsSheet()
    {
        m_defaults.m_mail.m_mail.m_mailSystem = "Simple Mapi32";
        m_defaults.m_mail.m_mail.m_profile = "Work";
        m_defaults.m_mail.m_mail.m_address = "defaults@example.org";

        m_document = m_defaults;
        m_document.m_formTitle = "Staff Survey";
        m_document.m_localReportLocation = "/srv/reports/staff.htm";
        // Without this the sheet would show the defaults in place of the document's own values.
        for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
            m_document.GetSection(section)->m_bUseDefault = false;
        CMailSettings& mail = m_document.m_mail.m_mail;
        mail.m_mailSystem = "Simple Mapi32";
        mail.m_profile = "home";
        mail.m_password = "mapi secret";
        mail.m_address = "survey@example.org";
        m_document.m_www.m_cgiUrl = "http://relay.example.org/cgi-bin/quorin-relay";
        m_document.m_www.m_cgiRedirect = "http://example.org/done.htm";
        m_document.m_api.m_path = "/opt/tally/run";
        m_document.m_api.m_parameters = "-q";
        m_document.m_outgoing.m_tabSize = 4;
        m_document.m_outgoing.m_width = 70;
        m_document.m_outgoing.m_template.m_subject = "Own subject";
        m_document.m_reminder.m_maxReminders = 3;
        m_document.m_verification.m_template.m_subject = "Own check";
    }

    // Opens the sheet on the settings and lets the actions work it; they end by closing it.
    bool Run(CPrefs& edited, int page, const std::function<void(CPrefsSheet&)>& actions)
    {
        // Queued before EditSettings, which does not return until the sheet closes; the timer then
        // fires in the sheet's own event loop. Capturing by reference holds, since this function
        // is still running at that time.
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<CPrefsSheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                ADD_FAILURE() << "the sheet is not open";
                // Ends whatever is open, so that EditSettings can return and the test fails
                // instead of hanging.
                QApplication::closeAllWindows();
                return;
            }
            // An exception may not pass through Qt's event loop, so it becomes a failure here.
            // Control throws when a name is not found.
            try {
                actions(*sheet);
            } catch (const std::exception& failure) {
                ADD_FAILURE() << failure.what();
            }
            // Actions that stop early, through an exception or a failed ASSERT, leave the sheet
            // open. Rejecting it lets EditSettings return, as with Cancel.
            if (sheet->isVisible()) {
                ADD_FAILURE() << "the sheet is still open";
                sheet->reject();
            }
        });
        CSettingsSheetServices services;
        services.mailSystems = m_bTransports ? nullptr : &m_mailSystems;
        services.help = [this](unsigned context) { m_help.push_back(context); };
        // Left unset, the chooser gives way to the real file dialog; otherwise the call is
        // recorded and answered with m_chosenLocation.
        if (!m_bFileDialog)
            services.chooseReportLocation = [this](QWidget*, const std::string& current) {
                m_chooserStart = current;
                return m_chosenLocation;
            };
        // True when the sheet was left with OK, false with Cancel.
        return EditSettings(edited, m_defaults, page, nullptr, services);
    }

    // Changes a field or two on every page of a document's sheet with the keyboard.
    static void EditEveryPage(CPrefsSheet& sheet)
    {
        // The sheet has to be open on the form page when this begins; it ends on the verification
        // page.
        Retype(Control<QLineEdit>(sheet, FORM_PAGE, "1047"), QStringLiteral("Caf\u00e9 Survey"));

        ShowPage(sheet, MAIL_PAGE);
        auto& system = Control<QComboBox>(sheet, MAIL_PAGE, "1045");
        system.setFocus();
        // Moves from Simple Mapi32 to SMTP/POP. It has to come first, because the server and
        // account fields 1046 to 1049 are disabled under Simple Mapi32 and would take no keys.
        QTest::keyClick(&system, Qt::Key_Down);
        Retype(Control<QLineEdit>(sheet, MAIL_PAGE, "1046"), QStringLiteral("pop.example.org"));
        Retype(Control<QLineEdit>(sheet, MAIL_PAGE, "1047"), QStringLiteral("ann"));
        Retype(Control<QLineEdit>(sheet, MAIL_PAGE, "1048"), QStringLiteral("pop secret"));
        Retype(Control<QLineEdit>(sheet, MAIL_PAGE, "1049"), QStringLiteral("smtp.example.org:587"));
        Retype(Control<QLineEdit>(sheet, MAIL_PAGE, "1044"), QStringLiteral("ann@example.org"));

        ShowPage(sheet, WEB_PAGE);
        Retype(Control<QLineEdit>(sheet, WEB_PAGE, "1319"), QStringLiteral("/srv/www/staff.htm"));
        // Space toggles the box, so the expected result rests on the state before: the web form
        // was attached and is not afterwards.
        QTest::keyClick(&Control<QCheckBox>(sheet, WEB_PAGE, "1320"), Qt::Key_Space);
        Retype(Control<QLineEdit>(sheet, WEB_PAGE, "1317"), QStringLiteral("https://relay.example.org/post"));
        Retype(Control<QLineEdit>(sheet, WEB_PAGE, "1318"), QStringLiteral("https://example.org/thanks.htm"));

        ShowPage(sheet, API_PAGE);
        Retype(Control<QLineEdit>(sheet, API_PAGE, "1027"), QStringLiteral("/usr/local/bin/tally"));
        Retype(Control<QLineEdit>(sheet, API_PAGE, "1029"), QStringLiteral("--all"));
        QTest::keyClick(&Control<QComboBox>(sheet, API_PAGE, "1030"), Qt::Key_Down);

        ShowPage(sheet, OUTGOING_PAGE);
        Retype(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1018"), QStringLiteral("8"));
        Retype(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1019"), QStringLiteral("72"));
        for (const char* id : {"1021", "1020", "1022"})
            QTest::keyClick(&Control<QCheckBox>(sheet, OUTGOING_PAGE, id), Qt::Key_Space);
        Retype(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1040"), QStringLiteral("Please answer"));
        auto& note = Control<QPlainTextEdit>(sheet, OUTGOING_PAGE, "1041");
        Retype(note, QStringLiteral("Line one"));
        QTest::keyClick(&note, Qt::Key_Return);
        Type(note, QStringLiteral("Line two"));

        ShowPage(sheet, REMINDER_PAGE);
        Retype(Control<QLineEdit>(sheet, REMINDER_PAGE, "1017"), QStringLiteral("4"));
        QTest::keyClick(&Control<QCheckBox>(sheet, REMINDER_PAGE, "1033"), Qt::Key_Space);
        QTest::keyClick(&Control<QComboBox>(sheet, REMINDER_PAGE, "1071"), Qt::Key_Down);
        Retype(Control<QLineEdit>(sheet, REMINDER_PAGE, "1040"), QStringLiteral("Still waiting"));

        ShowPage(sheet, VERIFICATION_PAGE);
        QTest::keyClick(&Control<QCheckBox>(sheet, VERIFICATION_PAGE, "1313"), Qt::Key_Space);
        Retype(Control<QPlainTextEdit>(sheet, VERIFICATION_PAGE, "1041"), QStringLiteral("Is this right?"));
    }

    CTempHome m_home;
    CNotifications m_notifications;
    CTestMailSystems m_mailSystems;
    CPrefs m_defaults;
    CPrefs m_document;
    std::vector<unsigned> m_help;
    std::optional<std::string> m_chosenLocation;
    std::string m_chooserStart;
    // Browse opens the real save-file dialog.
    bool m_bFileDialog = false;
    // The mail page offers the program's own transports.
    bool m_bTransports = false;
};

TEST_F(SettingsSheet, OkStoresWhatWasTypedOnEveryPage)
{
    const std::vector<std::uint8_t> defaultsBefore = Image(m_defaults);
    EXPECT_TRUE(Run(m_document, FORM_PAGE, [](CPrefsSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Document Settings"));
        EditEveryPage(sheet);
        PressOk(sheet);
    }));

    // The accented letter typed as U+00E9 is stored as the one byte E9, not as the two bytes of
    // UTF-8.
    EXPECT_EQ(m_document.m_formTitle, "Caf\xe9 Survey");
    const CMailSettings& mail = m_document.m_mail.m_mail;
    EXPECT_EQ(mail.m_mailSystem, "SMTP/POP");
    EXPECT_EQ(mail.m_popServer, "pop.example.org");
    EXPECT_EQ(mail.m_popAccount, "ann");
    EXPECT_EQ(mail.m_popPassword, "pop secret");
    EXPECT_EQ(mail.m_smtpServer, "smtp.example.org:587");
    EXPECT_EQ(mail.m_address, "ann@example.org");
    // The password for the former mail system is kept, though its field was disabled when SMTP/POP
    // was chosen.
    EXPECT_EQ(mail.m_password, "mapi secret");
    EXPECT_EQ(m_document.m_localReportLocation, "/srv/www/staff.htm");
    EXPECT_FALSE(m_document.m_www.m_bAttachWebForm);
    EXPECT_EQ(m_document.m_www.m_cgiUrl, "https://relay.example.org/post");
    EXPECT_EQ(m_document.m_www.m_cgiRedirect, "https://example.org/thanks.htm");
    EXPECT_EQ(m_document.m_api.m_path, "/usr/local/bin/tally");
    EXPECT_EQ(m_document.m_api.m_parameters, "--all");
    EXPECT_EQ(m_document.m_api.m_runEvery, RUN_EVERY_POLL);
    const CPrefsOutgoing& outgoing = m_document.m_outgoing;
    EXPECT_EQ(outgoing.m_tabSize, 8);
    EXPECT_EQ(outgoing.m_width, 72);
    EXPECT_TRUE(outgoing.m_bAutoWrap);
    EXPECT_FALSE(outgoing.m_bFixedFont);
    EXPECT_TRUE(outgoing.m_bTabsToSpaces);
    EXPECT_EQ(outgoing.m_template.m_subject, "Please answer");
    // The Return key in the text field becomes a carriage return and a line feed in the stored
    // text.
    EXPECT_EQ(outgoing.m_template.m_body, "Line one\r\nLine two");
    EXPECT_EQ(m_document.m_reminder.m_maxReminders, 4);
    EXPECT_FALSE(m_document.m_reminder.m_bAutomatic);
    EXPECT_EQ(m_document.m_reminder.m_interval, 172800);
    EXPECT_EQ(m_document.m_reminder.m_template.m_subject, "Still waiting");
    EXPECT_FALSE(m_document.m_verification.m_bNoWebVerification);
    EXPECT_EQ(m_document.m_verification.m_template.m_body, "Is this right?");
    for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
        EXPECT_FALSE(m_document.GetSection(section)->m_bUseDefault) << section;
    // The page that was in front when OK was pressed is remembered.
    EXPECT_EQ(m_document.m_lastPage, VERIFICATION_PAGE);
    EXPECT_EQ(Image(m_defaults), defaultsBefore);
    EXPECT_TRUE(m_notifications.m_boxes.empty());
}

TEST_F(SettingsSheet, CancelLeavesEverythingAsItWas)
{
    m_document.m_lastPage = API_PAGE;
    const std::vector<std::uint8_t> documentBefore = Image(m_document);
    const CMailSettings mailBefore = m_document.m_mail.m_mail;
    const std::vector<std::uint8_t> defaultsBefore = Image(m_defaults);
    m_chosenLocation = "/srv/elsewhere/report.htm";

    EXPECT_FALSE(Run(m_document, FORM_PAGE, [](CPrefsSheet& sheet) {
        EditEveryPage(sheet);
        ShowPage(sheet, WEB_PAGE);
        Click(Control<QPushButton>(sheet, WEB_PAGE, "1328"));
        EXPECT_EQ(Control<QLineEdit>(sheet, WEB_PAGE, "1319").text(), QStringLiteral("/srv/elsewhere/report.htm"));
        ShowPage(sheet, API_PAGE);
        Click(Control<QPushButton>(sheet, API_PAGE, "1031"));
        EXPECT_EQ(Control<QLineEdit>(sheet, API_PAGE, "1027").text(), QString());
        PressCancel(sheet);
    }));

    // The chooser started from the text typed in the field, not from the stored location, which
    // was still /srv/reports/staff.htm.
    EXPECT_EQ(m_chooserStart, "/srv/www/staff.htm");
    EXPECT_EQ(m_document.m_localReportLocation, "/srv/reports/staff.htm");
    EXPECT_EQ(Image(m_document), documentBefore);
    EXPECT_EQ(m_document.m_mail.m_mail, mailBefore);
    EXPECT_EQ(Image(m_defaults), defaultsBefore);
}

TEST_F(SettingsSheet, ClearEmptiesTheReportLocation)
{
    // The field is empty at once, and OK stores that emptiness in the document, so no default
    // takes its place.
    EXPECT_TRUE(Run(m_document, WEB_PAGE, [](CPrefsSheet& sheet) {
        Click(Control<QPushButton>(sheet, WEB_PAGE, "1329"));
        EXPECT_EQ(Control<QLineEdit>(sheet, WEB_PAGE, "1319").text(), QString());
        PressOk(sheet);
    }));
    EXPECT_EQ(m_document.m_localReportLocation, "");
}

TEST_F(SettingsSheet, BrowseAsksForTheReportFileUnderItsPrompt)
{
    m_bFileDialog = true;
    const std::string chosen = m_home / "report.htm";
    EXPECT_TRUE(Run(m_document, WEB_PAGE, [&](CPrefsSheet& sheet) {
        // Queued before the click on Browse, because that click does not return until the file
        // dialog closes. When the timer fires, the file dialog lies over the sheet and is the
        // active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select location."));
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("HTM Files (*.htm)")});
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->selectFile(QString::fromStdString(chosen));
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        Click(Control<QPushButton>(sheet, WEB_PAGE, "1328"));
        EXPECT_EQ(Control<QLineEdit>(sheet, WEB_PAGE, "1319").text().toStdString(), chosen);
        PressOk(sheet);
    }));
    EXPECT_EQ(m_document.m_localReportLocation, chosen);
}

TEST_F(SettingsSheet, OkWithUseDefaultStoresTheShownDefaultsInTheDocument)
{
    // The flags go on while the document keeps its differing values, so what is shown and what is
    // stored can be traced to one of the two.
    for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
        m_document.GetSection(section)->m_bUseDefault = true;
    // Turned away from the defaults, so that the checks for true further down prove a copy and not
    // an old value.
    m_document.m_verification.m_bActive = false;
    m_document.m_www.m_bAttachWebForm = false;

    EXPECT_TRUE(Run(m_document, FORM_PAGE, [](CPrefsSheet& sheet) {
        const struct
        {
            int page;
            const char* field;
        } shown[] = {
            {MAIL_PAGE, "1044"},     {WEB_PAGE, "1317"},      {API_PAGE, "1027"},
            {OUTGOING_PAGE, "1018"}, {REMINDER_PAGE, "1017"}, {VERIFICATION_PAGE, "1313"},
        };
        // Under the default the flag itself can still be changed, while the copy button and the
        // field looked at on the page are locked.
        for (const auto& entry : shown) {
            ShowPage(sheet, entry.page);
            EXPECT_TRUE(Control<QCheckBox>(sheet, entry.page, "1032").isChecked()) << entry.page;
            EXPECT_TRUE(Control<QCheckBox>(sheet, entry.page, "1032").isEnabled()) << entry.page;
            EXPECT_FALSE(Control<QPushButton>(sheet, entry.page, "1031").isEnabled()) << entry.page;
            EXPECT_FALSE(Control<QWidget>(sheet, entry.page, entry.field).isEnabled()) << entry.page;
        }
        EXPECT_EQ(Control<QLineEdit>(sheet, MAIL_PAGE, "1044").text(), QStringLiteral("defaults@example.org"));
        EXPECT_EQ(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1018").text(), QStringLiteral("5"));
        EXPECT_EQ(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1040").text(),
                  QStringLiteral("[FORMTITLE] Initial Request"));
        EXPECT_FALSE(Control<QLineEdit>(sheet, OUTGOING_PAGE, "1040").isEnabled());
        EXPECT_FALSE(Control<QCheckBox>(sheet, VERIFICATION_PAGE, "1039").isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(sheet, VERIFICATION_PAGE, "1039").isChecked());
        PressOk(sheet);
    }));

    // OK writes the shown defaults into the document: its own values are gone, not hidden behind
    // the flag. The tab size goes from 4 to 5, and the password from the document's to the empty
    // one of the defaults.
    const CMailSettings& mail = m_document.m_mail.m_mail;
    EXPECT_EQ(mail.m_address, "defaults@example.org");
    EXPECT_EQ(mail.m_profile, "Work");
    EXPECT_EQ(mail.m_password, "");
    EXPECT_TRUE(m_document.m_www.m_bAttachWebForm);
    EXPECT_EQ(m_document.m_www.m_cgiUrl, m_defaults.m_www.m_cgiUrl);
    EXPECT_EQ(m_document.m_www.m_cgiRedirect, "");
    EXPECT_EQ(m_document.m_api.m_path, "");
    EXPECT_EQ(m_document.m_outgoing.m_tabSize, 5);
    EXPECT_EQ(m_document.m_outgoing.m_width, 65);
    EXPECT_EQ(m_document.m_outgoing.m_template.m_subject, "[FORMTITLE] Initial Request");
    EXPECT_EQ(m_document.m_reminder.m_maxReminders, 2);
    EXPECT_TRUE(m_document.m_verification.m_bActive);
    EXPECT_EQ(m_document.m_verification.m_template.m_subject, "[FORMTITLE] Verification");
    for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
        EXPECT_TRUE(m_document.GetSection(section)->m_bUseDefault) << section;
    // The report location belongs to the document and is kept whatever the web page's flag says.
    EXPECT_EQ(m_document.m_localReportLocation, "/srv/reports/staff.htm");
}

TEST_F(SettingsSheet, SwitchingUseDefaultOffShowsTheDocumentsOwnValues)
{
    m_document.m_outgoing.m_bUseDefault = true;
    m_document.m_outgoing.m_tabSize = 9;

    EXPECT_TRUE(Run(m_document, OUTGOING_PAGE, [](CPrefsSheet& sheet) {
        auto& useDefault = Control<QCheckBox>(sheet, OUTGOING_PAGE, "1032");
        auto& tabSize = Control<QLineEdit>(sheet, OUTGOING_PAGE, "1018");
        EXPECT_EQ(tabSize.text(), QStringLiteral("5"));

        // Off, the field goes from the default 5 to the document's 9 and can be edited.
        QTest::keyClick(&useDefault, Qt::Key_Space);
        EXPECT_EQ(tabSize.text(), QStringLiteral("9"));
        EXPECT_TRUE(tabSize.isEnabled());
        EXPECT_TRUE(Control<QPushButton>(sheet, OUTGOING_PAGE, "1031").isEnabled());

        // On again and off again: what was typed meanwhile in the document's own field is kept.
        Retype(tabSize, QStringLiteral("7"));
        QTest::keyClick(&useDefault, Qt::Key_Space);
        EXPECT_EQ(tabSize.text(), QStringLiteral("5"));
        EXPECT_FALSE(tabSize.isEnabled());
        QTest::keyClick(&useDefault, Qt::Key_Space);
        EXPECT_EQ(tabSize.text(), QStringLiteral("7"));
        PressOk(sheet);
    }));
    // The field went 5, 9, 7 as typed, 5 and 7 again; the last one is stored, with the flag off.
    EXPECT_FALSE(m_document.m_outgoing.m_bUseDefault);
    EXPECT_EQ(m_document.m_outgoing.m_tabSize, 7);
}

TEST_F(SettingsSheet, CopyFromDefaultTakesTheDefaultSectionWithItsFlag)
{
    EXPECT_TRUE(Run(m_document, REMINDER_PAGE, [](CPrefsSheet& sheet) {
        // The button copies the section together with its flag, which is set in the defaults. So
        // the page follows the defaults from then on and the limit changes from 3 to 2.
        Click(Control<QPushButton>(sheet, REMINDER_PAGE, "1031"));
        EXPECT_TRUE(Control<QCheckBox>(sheet, REMINDER_PAGE, "1032").isChecked());
        EXPECT_EQ(Control<QLineEdit>(sheet, REMINDER_PAGE, "1017").text(), QStringLiteral("2"));
        PressOk(sheet);
    }));
    EXPECT_TRUE(m_document.m_reminder.m_bUseDefault);
    EXPECT_EQ(m_document.m_reminder.m_maxReminders, 2);
    EXPECT_EQ(m_document.m_reminder.m_template.m_subject, "[FORMTITLE] [REMINDER] Reminder");
}

TEST_F(SettingsSheet, DefaultsSheetEditsTheDefaultsWithoutFormPageOrDefaultButtons)
{
    EXPECT_TRUE(Run(m_defaults, 0, [](CPrefsSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Application Default Settings"));
        // ASSERT leaves the lambda, not the test; Run then finds the sheet open, reports that and
        // closes it.
        ASSERT_EQ(sheet.PageCount(), 6);
        const int dialogs[] = {153, 218, 150, 148, 147, 151};
        const QString captions[] = {"Mail", "Web(Forms/Reports)", "API", "Outgoing Forms", "Reminders", "Verification"};
        for (int page = 0; page < 6; ++page) {
            ShowPage(sheet, page);
            EXPECT_EQ(sheet.ActivePageIndex(), page);
            EXPECT_EQ(sheet.Page(page)->DialogId(), dialogs[page]);
            EXPECT_EQ(sheet.findChild<QTabWidget*>()->tabText(page), captions[page]);
            // There is nothing further to fall back on, so flag and copy button are locked, yet
            // the fields stay open, as the width shows below.
            EXPECT_FALSE(Control<QCheckBox>(sheet, page, "1032").isEnabled()) << page;
            EXPECT_FALSE(Control<QPushButton>(sheet, page, "1031").isEnabled()) << page;
        }
        ShowPage(sheet, 3);
        auto& width = Control<QLineEdit>(sheet, 3, "1019");
        EXPECT_TRUE(width.isEnabled());
        Retype(width, QStringLiteral("1000"));
        PressOk(sheet);
    }));
    EXPECT_EQ(m_defaults.m_outgoing.m_width, 1000);
    EXPECT_EQ(m_defaults.m_lastPage, 3);
}

TEST_F(SettingsSheet, RangeChecksRefuseBadNumbersWithTheMessage)
{
    // The first six cases lie just outside a limit and are then corrected to the limit itself: 0
    // is refused and 1 taken, 11 refused and 10 taken. The last two are no integers: an empty
    // field and 3x. Spaces around a number are allowed, as in the last good value.
    const struct
    {
        int page;
        const char* field;
        const char* typed;
        const char* message;
        const char* good;
    } cases[] = {
        {OUTGOING_PAGE, "1018", "0", "Please enter an integer between 1 and 10.", "1"},
        {OUTGOING_PAGE, "1018", "11", "Please enter an integer between 1 and 10.", "10"},
        {OUTGOING_PAGE, "1019", "29", "Please enter an integer between 30 and 1000.", "30"},
        {OUTGOING_PAGE, "1019", "1001", "Please enter an integer between 30 and 1000.", "1000"},
        {REMINDER_PAGE, "1017", "-1", "Please enter an integer between 0 and 10.", "0"},
        {REMINDER_PAGE, "1017", "11", "Please enter an integer between 0 and 10.", "10"},
        {OUTGOING_PAGE, "1019", "", "Please enter an integer.", "65"},
        {REMINDER_PAGE, "1017", "3x", "Please enter an integer.", " 3 "},
    };
    for (const auto& c : cases) {
        // Boxes are counted per case, and each case edits a copy, so none sees the result of
        // another.
        m_notifications.m_boxes.clear();
        CPrefs document = m_document;
        EXPECT_TRUE(Run(document, c.page,
                        [&](CPrefsSheet& sheet) {
                            auto& field = Control<QLineEdit>(sheet, c.page, c.field);
                            Retype(field, QString::fromLatin1(c.typed));
                            PressOk(sheet);
                            EXPECT_TRUE(sheet.isVisible());
                            // Second refusal, after that of OK: a click on another tab. Both the
                            // sheet's own index and that of the tab widget have to stay, or one
                            // page would be in front while the sheet took another for active.
                            ShowPage(sheet, API_PAGE);
                            EXPECT_EQ(sheet.ActivePageIndex(), c.page);
                            EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), c.page);
                            Retype(field, QString::fromLatin1(c.good));
                            PressOk(sheet);
                        }))
            << c.field << " " << c.typed;
        ASSERT_EQ(m_notifications.m_boxes.size(), 2u) << c.typed;
        for (const CNotifications::Box& box : m_notifications.m_boxes) {
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
        }
        // Picks the setting behind the tested field: 1017 on the reminder page, 1018 the tab size,
        // otherwise 1019, the width.
        const std::int32_t stored = c.page == REMINDER_PAGE          ? document.m_reminder.m_maxReminders
                                    : std::string(c.field) == "1018" ? document.m_outgoing.m_tabSize
                                                                     : document.m_outgoing.m_width;
        // stoi skips the leading space and stops at the trailing one, so " 3 " gives 3.
        EXPECT_EQ(stored, std::stoi(c.good)) << c.typed;
    }
}

TEST_F(SettingsSheet, MailPageEnablesTheFieldsOfTheChosenMailSystem)
{
    // With no profile set, the page falls to the first in its list, checked here and after OK.
    m_document.m_mail.m_mail.m_profile.clear();
    EXPECT_TRUE(Run(m_document, MAIL_PAGE, [](CPrefsSheet& sheet) {
        auto enabled = [&](const char* id) { return Control<QWidget>(sheet, MAIL_PAGE, id).isEnabled(); };
        auto& system = Control<QComboBox>(sheet, MAIL_PAGE, "1045");
        auto& profiles = Control<QComboBox>(sheet, MAIL_PAGE, "1042");
        ASSERT_EQ(system.count(), 3);
        EXPECT_EQ(system.currentText(), QStringLiteral("Simple Mapi32"));
        ASSERT_EQ(profiles.count(), 3);
        // The list is sorted without regard to case: Work, home, Archive becomes Archive, home,
        // Work. By byte values home would come last.
        EXPECT_EQ(profiles.itemText(0), QStringLiteral("Archive"));
        EXPECT_EQ(profiles.itemText(1), QStringLiteral("home"));
        EXPECT_EQ(profiles.itemText(2), QStringLiteral("Work"));
        EXPECT_EQ(profiles.currentText(), QStringLiteral("Archive"));
        EXPECT_EQ(Control<QLineEdit>(sheet, MAIL_PAGE, "1043").echoMode(), QLineEdit::Password);
        EXPECT_EQ(Control<QLineEdit>(sheet, MAIL_PAGE, "1048").echoMode(), QLineEdit::Password);

        const struct
        {
            const char* system;
            bool profile, password, pop, address;
        } cases[] = {
            {"Simple Mapi32", true, true, false, true},
            {"SMTP/POP", false, false, true, true},
            {"Broken", false, false, false, true},
        };
        for (const auto& c : cases) {
            system.setFocus();
            // Works whatever the order of the rows: steps down until the name is reached and from
            // the last of the three rows jumps back to the top. The name has to be in the list, or
            // the loop would not end.
            while (system.currentText() != QString::fromLatin1(c.system))
                QTest::keyClick(&system, system.currentIndex() < 2 ? Qt::Key_Down : Qt::Key_Home);
            EXPECT_TRUE(enabled("1045")) << c.system;
            EXPECT_EQ(enabled("1042"), c.profile) << c.system;
            EXPECT_EQ(enabled("1043"), c.password) << c.system;
            for (const char* id : {"1046", "1047", "1048", "1049"})
                EXPECT_EQ(enabled(id), c.pop) << c.system << " " << id;
            EXPECT_EQ(enabled("1044"), c.address) << c.system;
        }
        // The description of Broken fails, so it leaves the profile list empty; the choice itself
        // is still stored with OK.
        EXPECT_EQ(profiles.count(), 0);
        PressOk(sheet);
    }));
    EXPECT_EQ(m_document.m_mail.m_mail.m_mailSystem, "Broken");
    // The profile that the list offered first, kept when a mail system without profiles is chosen.
    EXPECT_EQ(m_document.m_mail.m_mail.m_profile, "Archive");
}

TEST_F(SettingsSheet, MailPageOffersTheProgramsTransportsWithTheirProfiles)
{
    m_bTransports = true;
    m_document.m_mail.m_mail.m_profile.clear();
    EXPECT_TRUE(Run(m_document, MAIL_PAGE, [](CPrefsSheet& sheet) {
        auto& system = Control<QComboBox>(sheet, MAIL_PAGE, "1045");
        auto& profiles = Control<QComboBox>(sheet, MAIL_PAGE, "1042");
        ASSERT_EQ(system.count(), 5);
        EXPECT_EQ(system.itemText(0), QStringLiteral("Active Messaging"));
        EXPECT_EQ(system.itemText(4), QStringLiteral("SMTP/POP"));
        EXPECT_EQ(system.currentText(), QStringLiteral("Simple Mapi32"));
        ASSERT_EQ(profiles.count(), 1);
        EXPECT_EQ(profiles.currentText(), QStringLiteral("Local Folders (no delivery)"));
        EXPECT_TRUE(profiles.isEnabled());
        EXPECT_FALSE(Control<QWidget>(sheet, MAIL_PAGE, "1049").isEnabled());

        system.setFocus();
        // Presses Down once per row from the present one to the last, row 4: from row 2, for
        // example, twice.
        for (int row = system.currentIndex(); row < 4; ++row)
            QTest::keyClick(&system, Qt::Key_Down);
        EXPECT_EQ(system.currentText(), QStringLiteral("SMTP/POP"));
        EXPECT_EQ(profiles.count(), 0);
        EXPECT_FALSE(profiles.isEnabled());
        EXPECT_FALSE(Control<QWidget>(sheet, MAIL_PAGE, "1043").isEnabled());
        EXPECT_TRUE(Control<QWidget>(sheet, MAIL_PAGE, "1049").isEnabled());
        PressOk(sheet);
    }));
    EXPECT_EQ(m_document.m_mail.m_mail.m_mailSystem, "SMTP/POP");
    // SMTP/POP has no profiles, but the one shown before the change is kept.
    EXPECT_EQ(m_document.m_mail.m_mail.m_profile, "Local Folders (no delivery)");
}

TEST_F(SettingsSheet, MailPageWithoutMailSystemsSaysSoAndDisablesItsLists)
{
    m_mailSystems.m_names.clear();
    EXPECT_TRUE(Run(m_document, MAIL_PAGE, [](CPrefsSheet& sheet) {
        // What depends on a mail system is locked; the address, 1044, is not.
        for (const char* id : {"1045", "1042", "1043", "1046", "1047", "1048", "1049"})
            EXPECT_FALSE(Control<QWidget>(sheet, MAIL_PAGE, id).isEnabled()) << id;
        EXPECT_TRUE(Control<QWidget>(sheet, MAIL_PAGE, "1044").isEnabled());
        PressOk(sheet);
    }));
    ASSERT_EQ(m_notifications.m_boxes.size(), 1u);
    EXPECT_EQ(m_notifications.m_boxes[0].text, "No available mail systems located.");
    EXPECT_EQ(m_notifications.m_boxes[0].type, MB_ICONINFORMATION);
    // A mail system that this machine lacks is kept.
    EXPECT_EQ(m_document.m_mail.m_mail.m_mailSystem, "Simple Mapi32");
    EXPECT_EQ(m_document.m_mail.m_mail.m_profile, "home");
}

TEST_F(SettingsSheet, MailPageNamesTheFirstMailSystemWhenNoneIsSet)
{
    m_defaults.m_mail.m_mail.m_mailSystem.clear();
    // With no name stored the page shows Simple Mapi32. Pressing OK without touching the list
    // stores the shown name, so opening and confirming alone changes the settings.
    EXPECT_TRUE(Run(m_defaults, 0, [](CPrefsSheet& sheet) {
        EXPECT_EQ(Control<QComboBox>(sheet, 0, "1045").currentText(), QStringLiteral("Simple Mapi32"));
        PressOk(sheet);
    }));
    EXPECT_EQ(m_defaults.m_mail.m_mail.m_mailSystem, "Simple Mapi32");
}

TEST_F(SettingsSheet, VerificationActiveEnablesTheRestOfItsPage)
{
    EXPECT_TRUE(Run(m_document, VERIFICATION_PAGE, [](CPrefsSheet& sheet) {
        auto enabled = [&](const char* id) { return Control<QWidget>(sheet, VERIFICATION_PAGE, id).isEnabled(); };
        EXPECT_TRUE(enabled("1313"));
        EXPECT_TRUE(enabled("1040"));
        EXPECT_FALSE(enabled("1025"));
        EXPECT_FALSE(enabled("1026"));
        EXPECT_FALSE(enabled("1028"));
        QTest::keyClick(&Control<QCheckBox>(sheet, VERIFICATION_PAGE, "1039"), Qt::Key_Space);
        // The box that locks the others stays open itself, or verification could not be turned on
        // again.
        EXPECT_TRUE(enabled("1039"));
        for (const char* id : {"1313", "1040", "1041"})
            EXPECT_FALSE(enabled(id)) << id;
        PressOk(sheet);
    }));
    EXPECT_FALSE(m_document.m_verification.m_bActive);
}

TEST_F(SettingsSheet, OpensOnTheLastPageAndKeepsTheActivePageOnlyWithOk)
{
    m_document.m_lastPage = API_PAGE;
    // A page of -1 asks for the remembered one.
    EXPECT_TRUE(Run(m_document, -1, [](CPrefsSheet& sheet) {
        EXPECT_EQ(sheet.ActivePageIndex(), API_PAGE);
        EXPECT_EQ(sheet.findChild<QTabWidget*>()->currentIndex(), API_PAGE);
        Click(*sheet.findChild<QPushButton*>(QStringLiteral("9")));
        ShowPage(sheet, REMINDER_PAGE);
        Click(*sheet.findChild<QPushButton*>(QStringLiteral("9")));
        PressOk(sheet);
    }));
    // Help contexts are 0x20000 plus the dialog number of the active page: 131072 + 150 for API,
    // then 131072 + 147 for the reminders.
    EXPECT_EQ(m_help, (std::vector<unsigned>{0x20000 + 150, 0x20000 + 147}));
    EXPECT_EQ(m_document.m_lastPage, REMINDER_PAGE);

    // Cancel does not store the web page as the last one; the index from the OK before stays.
    EXPECT_FALSE(Run(m_document, -1, [](CPrefsSheet& sheet) {
        EXPECT_EQ(sheet.ActivePageIndex(), REMINDER_PAGE);
        ShowPage(sheet, WEB_PAGE);
        PressCancel(sheet);
    }));
    EXPECT_EQ(m_document.m_lastPage, REMINDER_PAGE);

    // The indexes run from 0 to 6, so 40 names no page and the sheet opens on its first.
    m_document.m_lastPage = 40;
    EXPECT_FALSE(Run(m_document, -1, [](CPrefsSheet& sheet) {
        EXPECT_EQ(sheet.ActivePageIndex(), FORM_PAGE);
        PressCancel(sheet);
    }));
}

TEST_F(SettingsSheet, TabMovesThroughEachPageInOrder)
{
    // Under SMTP/POP the profile and password controls 1042 and 1043 are disabled, so Tab passes
    // over them; the order expected below for the mail page rests on that.
    m_document.m_mail.m_mail.m_mailSystem = "SMTP/POP";
    EXPECT_TRUE(Run(m_document, MAIL_PAGE, [](CPrefsSheet& sheet) {
        const struct
        {
            int page;
            std::vector<std::string> order;
        } pages[] = {
            {MAIL_PAGE, {"1045", "1046", "1047", "1048", "1049", "1044", "1032", "1031"}},
            {WEB_PAGE, {"1319", "1328", "1329", "1320", "1317", "1318", "1032", "1031"}},
            {API_PAGE, {"1027", "1029", "1030", "1032", "1031"}},
            {OUTGOING_PAGE, {"1018", "1019", "1021", "1020", "1022", "1040", "1041", "1032", "1031"}},
            {REMINDER_PAGE, {"1017", "1033", "1071", "1040", "1041", "1032", "1031"}},
            {VERIFICATION_PAGE, {"1039", "1313", "1040", "1041", "1032", "1031"}},
        };
        sheet.activateWindow();
        for (const auto& entry : pages) {
            ShowPage(sheet, entry.page);
            // The walk begins at the first control; each round notes the focus and then presses
            // Tab, so the Tab of the last round leads past the list and is not noted.
            Control<QWidget>(sheet, entry.page, entry.order.front().c_str()).setFocus();
            std::vector<std::string> visited;
            for (std::size_t i = 0; i < entry.order.size(); ++i) {
                QWidget* focus = sheet.focusWidget();
                visited.push_back(focus ? focus->objectName().toStdString() : "none");
                // Tab in the text field 1041 has to move on to 1032 and not insert a tab
                // character.
                if (focus)
                    QTest::keyClick(focus, Qt::Key_Tab);
            }
            EXPECT_EQ(visited, entry.order) << entry.page;
        }
        PressOk(sheet);
    }));
}

} // namespace
