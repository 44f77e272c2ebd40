#pragma once
// What the monitor tests share: the program's own application, main window and form windows in a temporary
// home, a clock the test moves on, locked forms with recipients, the monitor opened by its command, and runs
// waited for until the cycle is idle again.

#include "engine/document/quorin_doc.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "shell/monitor/poll_view.h"
#include "tests/support/mail_servers.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class CMovableClock
{
public:
    CMovableClock();
    ~CMovableClock();
    void Pass(double seconds) { m_time = m_time.AddSeconds(seconds); }
    CDateTime Now() const { return m_time; }

private:
    CDateTime m_time;
};

// One row of the event list as text: "type|form|action|address|status|confidence".
std::string RowText(const CPollLogEntry& entry);

// The folder at the path, made with its parents when it is not there.
std::string MadeFolder(const std::string& path);

// A plain-text reply to the survey's address from the sender.
std::string Reply(const std::string& from, const std::string& body);

// What the SMTP server received, counted by recipient.
std::map<std::string, int> MessagesByRecipient(const CSmtpServer& smtp);

// Each row of the form's Data as "address received verified sent".
std::vector<std::string> RowCounters(CQuorinDoc& document);

class MonitorFixture : public ::testing::Test
{
public:
    MonitorFixture();
    ~MonitorFixture() override;

    // The default mail settings: the local mail system's profile, mailing as survey@example.org.
    void UseLocalMail(const std::string& profile);
    // A saved, locked form with a question of every type, named NAME.qnf, with a row for each recipient.
    CQuorinDoc& OpenLockedForm(const std::string& name, const std::vector<std::string>& recipients);
    void AddRecipients(CQuorinDoc& document, const std::vector<std::string>& recipients);
    // The monitor, opened by "Mail and Processing...".
    CPollView& OpenMonitor();
    // Presses "Run" and waits for the cycle to end; false when it did not.
    bool RunAndWait(CPollView& monitor);
    bool WaitForIdle(CPollView& monitor);
    void Click(CPollView& monitor, const char* id);
    std::vector<std::string> Rows(CPollView& monitor) const;
    // The rows of the form's Data table as "address action done sent".
    std::vector<std::string> DataRows(CQuorinDoc& document);
    // Closes the form's window without questions.
    void CloseForm(CQuorinDoc& document);
    // The message text of a form as mailed, with its answer typed in and between two copies of a key.
    static std::string KeyedReply(const std::string& formName, long recordId, const std::string& town);
    static std::string FormText(const std::string& town);

    CTempHome m_home;
    CNotifications m_boxes;
    CMovableClock m_clock;
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame;
};

// A local mail profile whose inbox and outbox are Maildir folders of the test.
struct CTestMailFolders
{
    CTestMailFolders(const CTempHome& home, const std::vector<std::string>& profiles);
    // Puts a message into the profile's inbox as unread mail; returns its file name.
    std::string Deliver(const std::string& profile, const std::string& from, const std::string& body,
                        const std::string& messageId = {});
    std::vector<std::string> Inbox(const std::string& profile) const;
    int OutboxCount(const std::string& profile) const;

    std::string m_root;
};
