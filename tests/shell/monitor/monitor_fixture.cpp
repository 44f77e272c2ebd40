/*
 * Supplies what the monitor tests share: a clock that tests can move, forms with recipients, mail
 * folders on disk, and rows turned into plain strings for comparison. A test usually sets up a
 * mail profile, opens a locked form, opens the monitor and then clicks Run and waits for the cycle
 * to go idle. Waiting processes events, which is what lets the cycle advance. Replies are put into
 * the inbox folder as files, and sent mail is counted in the outbox folder.
 */
#include "tests/shell/monitor/monitor_fixture.h"

#include "engine/database/data_set.h"
#include "engine/model/target.h"
#include "engine/processing/reply_key.h"
#include "shell/app/commands.h"
#include "shell/frames/child_frame.h"
#include "tests/engine/document/document_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The longest a whole cycle may take before WaitForIdle gives up and returns false.
constexpr int CYCLE_LIMIT_MS = 60000;
// A fixed start keeps results that depend on the time the same from run to run.
const CDateTime START = CDateTime::FromParts(2026, 6, 1, 9, 0, 0);

} // namespace

// The installed function reads m_time through this object, so the object must stay where it is
// until its destructor takes the function away.
CMovableClock::CMovableClock() : m_time(START)
{
    SetClockSource([this] { return m_time; });
}

CMovableClock::~CMovableClock()
{
    // An empty function removes the source; the old one would otherwise read a destroyed clock.
    SetClockSource({});
}

// Joins the fields with bars so that a test can compare a whole row at once: type 2, form Staff
// and confidence 0 give "2|Staff|...|0".
std::string RowText(const CPollLogEntry& entry)
{
    return std::to_string(entry.m_type) + "|" + entry.m_form + "|" + entry.m_action + "|" + entry.m_address + "|" +
           entry.m_status + "|" + std::to_string(entry.m_confidence);
}

// Returns the path so that the call can stand inside an expression. A folder that already exists
// is no error.
std::string MadeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
    return path;
}

std::string Reply(const std::string& from, const std::string& body)
{
    // Header lines end in CR LF and an empty line closes them; the body follows unchanged.
    return "From: " + from + "\r\nTo: survey@example.org\r\nSubject: Re: Survey\r\nMIME-Version: 1.0\r\n" +
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

// Counts recipients, not mails: one mail to two people adds one to each of them.
std::map<std::string, int> MessagesByRecipient(const CSmtpServer& smtp)
{
    std::map<std::string, int> count;
    for (const SmtpReceived& mail : smtp.Received())
        for (const std::string& recipient : mail.recipients)
            ++count[recipient];
    return count;
}

std::vector<std::string> RowCounters(CQuorinDoc& document)
{
    std::vector<std::string> rows;
    CQNDataSet records;
    EXPECT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_ALL));
    for (; !records.IsEOF(); records.MoveNext())
        rows.push_back(records.m_e_Addr + " " + std::to_string(records.m_e_CntRecv) + " " +
                       std::to_string(records.m_e_CntVerify) + " " + std::to_string(records.m_e_CntSent));
    return rows;
}

MonitorFixture::MonitorFixture() : m_frame(m_app.CreateMainFrame())
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
    m_app.SetDocumentManager(&m_documents);
    InstallMonitor(m_app);
    m_frame.show();
}

MonitorFixture::~MonitorFixture()
{
    // With the modified flag cleared, forms still open at the end of a test have no unsaved
    // changes to ask about.
    for (CQuorinDoc* document : m_app.OpenDocuments())
        document->SetModifiedFlag(false);
}

// Changes the application's defaults. The profile has to match a section that CTestMailFolders
// wrote.
void MonitorFixture::UseLocalMail(const std::string& profile)
{
    CMailSettings& mail = m_app.m_defaultPrefs.m_mail.m_mail;
    mail.m_mailSystem = "Simple Mapi32";
    mail.m_profile = profile;
    mail.m_address = "survey@example.org";
}

// The order matters: the form is saved and given its path, then locked, and the recipients come
// last, because their database goes with a locked form. The modified flag is cleared at the end so
// that the form counts as unchanged.
CQuorinDoc& MonitorFixture::OpenLockedForm(const std::string& name, const std::vector<std::string>& recipients)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    BuildSevenTypeForm(document.m_qnDoc.m_formInfo);
    const std::string path = m_home / (name + ".qnf");
    EXPECT_TRUE(document.OnSaveDocument(path));
    document.SetPathName(path);
    document.OnLock();
    EXPECT_TRUE(document.m_qnDoc.m_bLocked) << name;
    AddRecipients(document, recipients);
    document.SetModifiedFlag(false);
    return document;
}

void MonitorFixture::AddRecipients(CQuorinDoc& document, const std::vector<std::string>& recipients)
{
    CQNDataSet records;
    ASSERT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_APPEND));
    for (const std::string& address : recipients) {
        records.AddNew();
        records.m_e_Addr = address;
        records.m_e_Action = ACTION_INITIAL;
        // Not done yet means the first message is still due, so the next cycle picks the row up.
        records.m_e_ActionDone = false;
        records.Update();
    }
}

// The command raises a monitor that is already open, so a second call returns the same view. A
// missing view is thrown as an exception, since a reference cannot say that there is none.
CPollView& MonitorFixture::OpenMonitor()
{
    m_frame.OnCommand(ID_MAIL_AND_PROCESSING);
    auto* monitor = m_app.m_pPollFrame ? dynamic_cast<CPollView*>(m_app.m_pPollFrame->widget()) : nullptr;
    if (!monitor)
        throw std::runtime_error("the monitor did not open");
    return *monitor;
}

// Buttons are found by object name, which is the control id as text, such as "1204" for Run. The
// assertion leaves this function but not the calling test.
void MonitorFixture::Click(CPollView& monitor, const char* id)
{
    auto* button = monitor.findChild<QAbstractButton*>(QString::fromLatin1(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

bool MonitorFixture::WaitForIdle(CPollView& monitor)
{
    return QTest::qWaitFor([&] { return !monitor.Cycle().IsRunning(); }, CYCLE_LIMIT_MS);
}

// Relies on the cycle running by the time the click returns; otherwise the wait would find it idle
// at once.
bool MonitorFixture::RunAndWait(CPollView& monitor)
{
    Click(monitor, "1204");
    return WaitForIdle(monitor);
}

std::vector<std::string> MonitorFixture::Rows(CPollView& monitor) const
{
    std::vector<std::string> rows;
    // The log has no count here: the loop ends at the first index for which GetAt gives null.
    for (int i = 0; const CPollLogEntry* entry = monitor.Log().GetAt(i); ++i)
        rows.push_back(RowText(*entry));
    return rows;
}

std::vector<std::string> MonitorFixture::DataRows(CQuorinDoc& document)
{
    std::vector<std::string> rows;
    CQNDataSet records;
    EXPECT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_ALL));
    for (; !records.IsEOF(); records.MoveNext())
        rows.push_back(records.m_e_Addr + " " + std::to_string(records.m_e_Action) + " " +
                       (records.m_e_ActionDone ? "done" : "due") + " " + std::to_string(records.m_e_CntSent));
    return rows;
}

// File Close acts on the active window, so the form's own window is activated first. The deferred
// deletes are then sent at once, so the caller must not use the document afterwards, and a loop
// over the open documents needs a copy of the list.
void MonitorFixture::CloseForm(CQuorinDoc& document)
{
    document.SetModifiedFlag(false);
    for (CChildFrame* frame : m_documents.Frames())
        if (&frame->Document() == &document)
            m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame->parentWidget()));
    m_frame.OnCommand(ID_FILE_CLOSE);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string MonitorFixture::FormText(const std::string& town)
{
    // The text of every form these tests open, with the town typed in.
    CFormInfo form;
    BuildSevenTypeForm(form);
    std::string text = form.m_messageText;
    const std::size_t at = text.find("<  >Town\n");
    // Replaces the four characters "<  >", so Oslo gives "<Oslo>Town". If the form had no such
    // line, at would be npos and replace would throw.
    text.replace(at, 4, "<" + town + ">");
    return text;
}

std::string MonitorFixture::KeyedReply(const std::string& formName, long recordId, const std::string& town)
{
    const std::string key =
        FormatReplyKey(false, formName, static_cast<std::int32_t>(recordId), ACTION_INITIAL, 1, 0, 0);
    // The same key stands before and after the form text.
    return "Thanks.\n\n" + key + "\n" + FormText(town) + key + "\n";
}

// Writes a profiles file with one section per profile and makes the folders it points to, in the
// Maildir layout of cur, new and tmp. The file goes under the same "config" folder that the
// fixture gives to QSettings.
CTestMailFolders::CTestMailFolders(const CTempHome& home, const std::vector<std::string>& profiles)
    : m_root(home / "mail")
{
    std::ofstream ini;
    fs::create_directories(home / "config/quorin");
    ini.open(home / "config/quorin/mail-profiles.ini");
    for (const std::string& profile : profiles) {
        for (const char* sub : {"/inbox/cur", "/inbox/new", "/inbox/tmp", "/outbox/cur", "/outbox/new", "/outbox/tmp"})
            fs::create_directories(m_root + "/" + profile + sub);
        ini << "[" << profile << "]\ninbox = " << m_root << "/" << profile << "/inbox\noutbox = " << m_root << "/"
            << profile << "/outbox\n";
    }
}

std::string CTestMailFolders::Deliver(const std::string& profile, const std::string& from, const std::string& body,
                                      const std::string& messageId)
{
    // Shared by all objects, so no two messages in a test run get the same name; the first is
    // "1700000001.M1.test".
    static int delivered = 0;
    ++delivered;
    const std::string name = std::to_string(1700000000 + delivered) + ".M" + std::to_string(delivered) + ".test";
    // Binary mode keeps the CR LF line ends as they are written.
    std::ofstream file(m_root + "/" + profile + "/inbox/new/" + name, std::ios::binary);
    file << "From: " << from << "\r\nTo: survey@example.org\r\nSubject: Re: Survey\r\n";
    if (!messageId.empty())
        file << "Message-ID: <" << messageId << ">\r\n";
    file << "Date: Mon, 1 Jun 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n\r\n"
         << body;
    return name;
}

// Looks in new and cur, since a message moves to cur once it is seen and may gain a suffix after a
// colon. The suffix is cut off, so "x.test:2,S" is listed as "x.test", the name that Deliver
// returned. Sorting is needed because directory order is unspecified.
std::vector<std::string> CTestMailFolders::Inbox(const std::string& profile) const
{
    std::vector<std::string> names;
    for (const char* sub : {"/inbox/new", "/inbox/cur"})
        for (const auto& entry : fs::directory_iterator(m_root + "/" + profile + sub))
            names.push_back(entry.path().filename().string().substr(0, entry.path().filename().string().find(':')));
    std::sort(names.begin(), names.end());
    return names;
}

// Counts both folders, so a message still counts after it moves from new to cur.
int CTestMailFolders::OutboxCount(const std::string& profile) const
{
    int count = 0;
    for (const char* sub : {"/outbox/new", "/outbox/cur"})
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root + "/" + profile + sub))
            ++count;
    return count;
}
