#include "shell/app/quorin_app.h"

#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/ui/message_box_notifier.h"
#include "platform/core/format.h"
#include "platform/desktop/shell_open.h"
#include "reports/form_report.h"
#include "reports/ftp/ftp_dlg.h"
#include "shell/app/about_dialog.h"
#include "shell/app/automation.h"
#include "shell/app/build_settings.h"
#include "shell/app/command_line.h"
#include "shell/app/commands.h"
#include "shell/app/document_manager.h"
#include "shell/app/file_dialogs.h"
#include "shell/app/help_viewer.h"
#include "shell/app/mail_dialog_windows.h"
#include "shell/app/quick_add_dialog.h"
#include "shell/frames/main_frame.h"
#include "shell/settings/prefs_sheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

CQuorinApp* theApp = nullptr;

namespace {

constexpr const char* MONITOR_TITLE = "Mail And Processing";
constexpr int MONITOR_SIZE = 500;

} // namespace

CQuorinApp::CQuorinApp()
{
    InitQuorinResources();
    theApp = this;
    SetEngineHost(this);
    if (!GetMailDialogs()) {
        m_mailDialogs = std::make_unique<CMailDialogWindows>();
        SetMailDialogs(m_mailDialogs.get());
    }
}

CQuorinApp::~CQuorinApp()
{
    if (m_mailDialogs && GetMailDialogs() == m_mailDialogs.get())
        SetMailDialogs(nullptr);
    if (GetUserNotifier() == m_notifier.get())
        SetUserNotifier(nullptr);
    m_mainFrame.reset();
    if (&GetEngineHost() == this)
        SetEngineHost(nullptr);
    if (theApp == this)
        theApp = nullptr;
}

CQuorinApp::StartClaim CQuorinApp::ClaimProgram(const CCommandLine& commandLine)
{
    if (m_claim)
        return *m_claim;
    m_automation = std::make_unique<CAutomationServer>(*this);
    m_claim = THE_PROGRAM;
    switch (m_automation->Register()) {
    case CAutomationServer::REGISTERED:
        break;
    case CAutomationServer::NO_BUS:
        // Nothing but the bus can reach a hidden program. A program with windows runs; the forms' own locks keep
        // a second one from running the same form's cycles.
        if (commandLine.m_bAutomation)
            m_claim = NOT_SERVED;
        break;
    case CAutomationServer::TAKEN:
        if (commandLine.m_bAutomation) {
            m_claim = NOT_SERVED;
            break;
        }
        // A program runs: two would send the same mail. This start never was the program, so it keeps its hands
        // off the settings.
        m_bExited = true;
        switch (CAutomationServer::HandOver(commandLine.m_file)) {
        case CAutomationServer::HANDED_OVER:
            m_claim = HANDED_OVER;
            break;
        case CAutomationServer::NO_PROGRAM:
            // It ended in between: this start is the program after all.
            m_bExited = false;
            if (m_automation->Register() == CAutomationServer::TAKEN) {
                m_bExited = true;
                m_claim = NOT_DELIVERED;
            }
            break;
        case CAutomationServer::NOT_DELIVERED:
            m_claim = NOT_DELIVERED;
            break;
        }
        break;
    }
    return *m_claim;
}

bool CQuorinApp::InitInstance(const QStringList& arguments)
{
    const CCommandLine commandLine = ParseCommandLine(arguments);
    if (ClaimProgram(commandLine) != THE_PROGRAM)
        return false;
    m_bAutomation = commandLine.m_bAutomation;
    // An automation client waits on no message box: the notes go to standard output instead.
    m_notifier = std::make_unique<CMessageBoxNotifier>("Quorin");
    m_notifier->SetHelpCallback([this](unsigned context) { Help().ShowContext(context); });
    if (!m_bAutomation)
        SetUserNotifier(m_notifier.get());

    LoadSettings();
    OnTextSize(ID_TEXT_SIZE_100);
    CreateMainFrame();

    if (!m_bAutomation) {
        // Shown first, so that the first form window takes its size from the main window's.
        m_mainFrame->show();
        if (m_documents) {
            if (commandLine.m_file.empty()) {
                if (!m_documents->NewDocument())
                    return false;
            } else if (!OpenDocumentFile(commandLine.m_file)) {
                return false;
            }
        }
    }
    m_automation->SetReady();
    return true;
}

CMainFrame& CQuorinApp::CreateMainFrame()
{
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    if (m_notifier)
        m_notifier->SetParent(m_mainFrame.get());
    return *m_mainFrame;
}

void CQuorinApp::ExitInstance()
{
    if (m_bExited)
        return;
    m_bExited = true;
    SaveSettings();
}

void CQuorinApp::DocumentClosing(CQuorinDoc& document)
{
    if (m_monitorStop)
        m_monitorStop(document);
    QuitWhenUnused();
}

void CQuorinApp::QuitWhenUnused()
{
    if (m_bAutomation && m_openDocs.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void CQuorinApp::TakeUserControl()
{
    m_bAutomation = false;
    if (m_notifier && !GetUserNotifier())
        SetUserNotifier(m_notifier.get());
    if (!m_mainFrame)
        return;
    m_mainFrame->show();
    m_mainFrame->raise();
    m_mainFrame->activateWindow();
}

bool CQuorinApp::OpenDocumentFile(const std::string& path)
{
    if (!m_documents)
        return false;
    if (path.empty())
        return m_documents->NewDocument() != nullptr;
    if (!m_documents->OpenDocument(path)) {
        m_recentFiles.Remove(path);
        return false;
    }
    m_recentFiles.Add(path);
    return true;
}

bool CQuorinApp::EditSettings(CQuorinDoc* document, int page)
{
    CPrefs& edited = document ? document->m_qnDoc.m_prefs : m_defaultPrefs;
    QWidget* parent = m_mainFrame.get();
    if (document && document->GetWindow())
        parent = document->GetWindow()->DialogParent();
    CSettingsSheetServices services;
    services.help = [this](unsigned context) { Help().ShowContext(context); };
    if (!::EditSettings(edited, m_defaultPrefs, page, parent, services))
        return false;
    // Sections that use the defaults change with them in every form.
    if (document) {
        document->SetModifiedFlag();
    } else {
        for (CQuorinDoc* open : m_openDocs)
            open->SetModifiedFlag();
    }
    return true;
}

void CQuorinApp::QuickAdd(CQuorinDoc& document)
{
    if (m_quickAdd) {
        m_quickAdd(document);
        return;
    }
    QWidget* parent = document.GetWindow() ? document.GetWindow()->DialogParent() : m_mainFrame.get();
    CQuickAddDlg dialog(document, parent);
    dialog.exec();
}

std::optional<std::string> CQuorinApp::AskOpenFile(const std::string& title, const std::string& filter)
{
    return AskFileName(m_mainFrame.get(), FILE_TO_OPEN, title, filter, {});
}

std::optional<std::string> CQuorinApp::AskSaveFile(const std::string& title, const std::string& filter,
                                                   const std::string& suggestedName)
{
    return AskFileName(m_mainFrame.get(), FILE_TO_SAVE, title, filter, suggestedName);
}

void CQuorinApp::ShellOpen(const std::string& path)
{
    const auto notOpened = [path] {
        NotifyUser(Sprintf("The file could not be opened: no program of the desktop took it. It is here:\n%s", path),
                   MB_ICONEXCLAMATION);
    };
    if (!OpenInShell(path, notOpened))
        notOpened();
}

std::string CQuorinApp::WriteReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                                    std::span<const long> questions)
{
    return WriteFormReport(document, path, groups, questions);
}

void CQuorinApp::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQuorinApp::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

CHelpViewer& CQuorinApp::Help()
{
    if (!m_help)
        m_help = std::make_unique<CHelpViewer>();
    return *m_help;
}

void CQuorinApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.exec();
}

void CQuorinApp::OnFileNew()
{
    OpenDocumentFile({});
}

void CQuorinApp::OnFileOpen()
{
    if (const std::optional<std::string> path = AskOpenFile("Open", FORM_FILE_FILTER))
        OpenDocumentFile(*path);
}

void CQuorinApp::OnDefaultSettings()
{
    EditSettings(nullptr, -1);
}

void CQuorinApp::OnMailAndProcessing()
{
    if (m_pPollFrame) {
        m_pPollFrame->showNormal();
        m_pPollFrame->raise();
        m_mainFrame->MdiArea()->setActiveSubWindow(m_pPollFrame);
        return;
    }
    if (!m_monitorFactory || !m_mainFrame)
        return;
    QWidget* monitor = m_monitorFactory();
    QMdiSubWindow* frame = m_mainFrame->MdiArea()->addSubWindow(monitor);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(MONITOR_TITLE);
    frame->setGeometry(0, 0, MONITOR_SIZE, MONITOR_SIZE);
    m_pPollFrame = frame;
    frame->show();
}

void CQuorinApp::OnTextSize(int commandId)
{
    switch (commandId) {
    case ID_TEXT_SIZE_50:
        m_zoom = 75;
        break;
    case ID_TEXT_SIZE_150:
        m_zoom = 125;
        break;
    case ID_TEXT_SIZE_200:
        m_zoom = 150;
        break;
    default:
        m_zoom = 100;
        break;
    }
    m_fontHeight = m_zoom * 200 / 100;
    if (m_documents)
        m_documents->TextSizeChanged();
}

bool CQuorinApp::IsTextSizeChecked(int commandId) const
{
    constexpr struct
    {
        int id;
        std::int16_t zoom;
    } ZOOMS[] = {{ID_TEXT_SIZE_50, 75}, {ID_TEXT_SIZE_100, 100}, {ID_TEXT_SIZE_150, 125}, {ID_TEXT_SIZE_200, 150}};
    return std::any_of(std::begin(ZOOMS), std::end(ZOOMS),
                       [&](const auto& z) { return z.id == commandId && z.zoom == m_zoom; });
}

void CQuorinApp::OnPublishFtpDirectory()
{
    RunFtpSession(false, m_ftpSettings, m_mainFrame.get());
}

void CQuorinApp::OpenMakerPage(const char* address)
{
    if (*address)
        OpenInShell(address);
    else
        Help().ShowContents();
}

void CQuorinApp::OnCheckForCurrentVersion()
{
    OpenMakerPage(QUORIN_DOWNLOAD_PAGE);
}

void CQuorinApp::OnSupport()
{
    OpenMakerPage(QUORIN_SUPPORT_PAGE);
}

void CQuorinApp::OpenWebSite()
{
    OpenMakerPage(QUORIN_WEB_SITE);
}

void CQuorinApp::OnDumpDocuments()
{
    std::string text;
    if (m_documents)
        for (const CQuorinDoc* document : m_openDocs)
            text += m_documents->DescribeDocument(*document);
    NotifyUser(text, MB_ICONEXCLAMATION);
}
