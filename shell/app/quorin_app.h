#pragma once
// The application: starts the program, holds what every window shares (the application default settings,
// the monitor's poll settings, the FTP settings, the open form documents, the text zoom and the one monitor
// window), handles the application's own commands, and writes the settings back at every exit. It is the
// engine's host while it lives. There is one, theApp, made by main(); nothing below shell/ names it.

#include "engine/document/engine_host.h"
#include "engine/document/prefs.h"
#include "reports/ftp/ftp_settings.h"
#include "shell/app/poll_settings.h"
#include "shell/app/recent_files.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAutomationServer;
struct CCommandLine;
class CDocumentManager;
class CHelpViewer;
class CMailDialogWindows;
class CMainFrame;
class CMessageBoxNotifier;
class CQuorinDoc;
class CVariant;
class QMdiSubWindow;
class QTextEdit;
class QWidget;

// Help contexts of the application's own message boxes.
constexpr unsigned HELP_NO_SETTINGS = 10001;
constexpr unsigned HELP_SAVING_SETTINGS = 10002;

class CQuorinApp : public EngineHost
{
public:
    // Replaces the Quick Add dialog; without one the application shows CQuickAddDlg.
    using QuickAddDialog = std::function<void(CQuorinDoc& document)>;
    // Called when a form document goes away, so that the monitor stops a processing cycle that holds it.
    using MonitorStop = std::function<void(CQuorinDoc& document)>;
    // Makes the monitor's window; the application puts it into the main frame as the one monitor.
    using MonitorFactory = std::function<QWidget*()>;
    // Called before the settings are written, so that an open monitor puts its window's rectangle and its fields
    // into the poll settings.
    using MonitorKeep = std::function<void()>;

    CQuorinApp();
    ~CQuorinApp() override;
    CQuorinApp(const CQuorinApp&) = delete;
    CQuorinApp& operator=(const CQuorinApp&) = delete;

    // What a start is once it asked the bus.
    enum StartClaim : int
    {
        THE_PROGRAM,   // it holds the program's name on the bus, or there is no bus
        HANDED_OVER,   // another program runs; it was handed this start's file, and this start ends
        NOT_DELIVERED, // another program runs, but the file could not be handed to it
        NOT_SERVED,    // an automation start that cannot serve on the bus
    };
    // Takes the program's name on the bus before anything can show a box, so that from then on every later start
    // hands its file to this one; when another program holds the name, hands the file over instead. Once only:
    // a later call gives the first answer.
    StartClaim ClaimProgram(const CCommandLine& commandLine);
    // Starts the program with its command line (without the program name), claiming it first when main did not.
    // False: the program ends.
    bool InitInstance(const QStringList& arguments);
    // Writes the settings back; runs once, at whatever exit, also after a failed start.
    void ExitInstance();

    // The settings blob: the application's own image.
    void Serialize(CArchive& archive);
    // Reads the blob; a missing or unreadable one is reported and leaves the default settings reset.
    void LoadSettings();
    // Writes the blob; a failed write is reported and gives false.
    bool SaveSettings();

    // Form documents join in their constructor and leave in their destructor; the list never owns them.
    const std::vector<CQuorinDoc*>& OpenDocuments() const { return m_openDocs; }

    void SetDocumentManager(CDocumentManager* manager) { m_documents = manager; }
    CDocumentManager* GetDocumentManager() const { return m_documents; }
    void SetQuickAddDialog(QuickAddDialog dialog) { m_quickAdd = std::move(dialog); }
    void SetMonitorFactory(MonitorFactory factory) { m_monitorFactory = std::move(factory); }
    void SetMonitorStop(MonitorStop stop) { m_monitorStop = std::move(stop); }
    void SetMonitorKeep(MonitorKeep keep) { m_monitorKeep = std::move(keep); }

    // A new untitled form for an empty path, else the form file; false when nothing was opened.
    bool OpenDocumentFile(const std::string& path);

    // The engine's host. The settings sheet edits the document's settings, or the defaults for none; OK marks
    // the document (for the defaults: every open document) modified.
    bool EditSettings(CQuorinDoc* document, int page) override;
    void QuickAdd(CQuorinDoc& document) override;
    std::optional<std::string> AskOpenFile(const std::string& title, const std::string& filter) override;
    std::optional<std::string> AskSaveFile(const std::string& title, const std::string& filter,
                                           const std::string& suggestedName) override;
    void ShellOpen(const std::string& path) override;
    std::string WriteReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                            std::span<const long> questions) override;
    void DocumentClosing(CQuorinDoc& document) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    bool HasMonitor() const { return static_cast<bool>(m_monitorFactory); }

    // Started for automation or embedding: no window, and the program ends with its last document.
    bool IsAutomationStart() const { return m_bAutomation; }
    // Shows the main window and hands the program to the operator: it no longer ends with its last document.
    void TakeUserControl();

    // Makes the main window (hidden); start-up does so after reading the settings.
    CMainFrame& CreateMainFrame();
    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CHelpViewer& Help();
    CRecentFileList& RecentFiles() { return m_recentFiles; }

    // Commands.
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnDefaultSettings();
    void OnMailAndProcessing();
    void OnTextSize(int commandId);
    // Whether the text-size item of that command is the checked one.
    bool IsTextSizeChecked(int commandId) const;
    void OnPublishFtpDirectory();
    void OnCheckForCurrentVersion();
    void OnSupport();
    // The About dialog's "Visit our web site...".
    void OpenWebSite();
    void OnDumpDocuments();

    // The colour (0x00BBGGRR) that shows a time stamp's age: red while fresh, blue towards ten minutes,
    // black after that or when the date is not valid.
    static std::uint32_t GetAgeColor(const CDateTime& date);
    // -1 (no colour) unless the value holds a date.
    static long GetVariantAgeColor(const CVariant& value);
    // Gives all text of the control the zoomed character size, keeping its selection.
    void ApplyTextSize(QTextEdit& control) const;

    // The text zoom in percent (75, 100, 125 or 150) and the character height in twips it gives.
    std::int16_t m_zoom = 100;
    std::int32_t m_fontHeight = 200;
    CPollSettings m_pollSettings;
    CFtpSettings m_ftpSettings;
    // The one monitor window, null when it is closed.
    QPointer<QMdiSubWindow> m_pPollFrame;

private:
    // Opens a maker's page, or the help that ships with the program when no address was built in.
    void OpenMakerPage(const char* address);
    // An automation start whose last document has gone ends the program.
    void QuitWhenUnused();

    CDocumentManager* m_documents = nullptr;
    QuickAddDialog m_quickAdd;
    MonitorFactory m_monitorFactory;
    MonitorStop m_monitorStop;
    MonitorKeep m_monitorKeep;
    CRecentFileList m_recentFiles;
    bool m_bAutomation = false;
    bool m_bExited = false;
    std::optional<StartClaim> m_claim;

    std::unique_ptr<CMessageBoxNotifier> m_notifier;
    // The mail system's dialogs; tests that install their own keep them.
    std::unique_ptr<CMailDialogWindows> m_mailDialogs;
    std::unique_ptr<CHelpViewer> m_help;
    std::unique_ptr<CAutomationServer> m_automation;
    std::unique_ptr<CMainFrame> m_mainFrame;
};

// The one application object while it lives; null before and after.
extern CQuorinApp* theApp;
