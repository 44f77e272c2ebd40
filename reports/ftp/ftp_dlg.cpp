#include "reports/ftp/ftp_dlg.h"

#include "foundation/errors.h"
#include "foundation/ui/folder_browse_dialog.h"
#include "foundation/ui/qt_text.h"
#include "platform/core/atomic_file.h"
#include "platform/core/codepage.h"
#include "reports/ftp/ftp_control.h"
#include "reports/ftp/ftp_error_table.h"

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned HELP_FTP = 10002;
constexpr const char* CONTEXT_FTPING = "FTPing";
constexpr int LOG_LINES_SHOWN = 8;

// Control ids, by which the controls are named.
constexpr const char* IDC_LOG = "1310";
constexpr const char* IDC_HOST = "1312";
constexpr const char* IDC_SESSION_PROGRESS = "1322";
constexpr const char* IDC_FILE_PROGRESS = "1070";
constexpr const char* IDC_USER = "1330";
constexpr const char* IDC_PASSWORD = "1331";
constexpr const char* IDC_DIRECTORY = "1332";
constexpr const char* IDC_LOCAL_PATH = "1333";
constexpr const char* IDC_BROWSE = "1334";
constexpr const char* IDC_LAST_UPLOAD = "1335";
constexpr const char* IDC_CLEAR = "1336";
constexpr const char* IDC_CONNECT = "1337";
constexpr const char* IDC_DISCONNECT = "1338";
constexpr const char* IDC_OK = "1";

QString FromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Log lines carry file names in the system's bytes and the program's own Windows-1252 texts.
QString FromLogText(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return decoder.hasError() ? ToQString(text) : decoded;
}

// The last part of a path: the name under which a file is stored on the server, with or without an extension.
std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

QString DateTimeText(const CDateTime& date)
{
    const auto parts = date.Split();
    if (!parts)
        return {};
    const QDateTime local(QDate(parts->year, parts->month, parts->day),
                          QTime(parts->hour, parts->minute, parts->second));
    return QLocale::system().toString(local, QLocale::ShortFormat);
}

int Percent(std::int64_t part, std::int64_t whole)
{
    return whole > 0 ? static_cast<int>(std::min<std::int64_t>(part * 100 / whole, 100)) : 0;
}

std::optional<std::string> ChooseFolderWithDialog(QWidget* parent, const std::string& start)
{
    CFolderBrowseDialog browser(start, parent);
    if (browser.DoModal() != IDOK || browser.GetFolder().empty())
        return std::nullopt;
    return browser.GetFolder();
}

QPushButton* MakeButton(const char* text, const char* id)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(id);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeField(const char* id, bool readOnly = false)
{
    auto* field = new QLineEdit;
    field->setObjectName(id);
    field->setReadOnly(readOnly);
    return field;
}

} // namespace

CFTPDlg::CFTPDlg(CFtpSettings& settings, bool automatic, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_bAutomatic(automatic), m_chooseFolder(ChooseFolderWithDialog)
{
    m_ftp = new CFtp(*this, this);
    BuildLayout();
    UpdateData(false);
    if (m_bAutomatic)
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { OnConnect(); }); }, Qt::QueuedConnection);
}

CFTPDlg::~CFTPDlg()
{
    // The client goes before the widgets that its last notices would reach.
    delete m_ftp;
    m_ftp = nullptr;
}

void CFTPDlg::BuildLayout()
{
    setWindowTitle(QStringLiteral("FTP Session"));
    setObjectName(QString::number(IDD));
    setProperty("helpContext", HELP_CONTEXT);

    m_localPath = MakeField(IDC_LOCAL_PATH, true);
    m_host = MakeField(IDC_HOST);
    m_user = MakeField(IDC_USER);
    m_password = MakeField(IDC_PASSWORD);
    m_password->setEchoMode(QLineEdit::Password);
    m_directory = MakeField(IDC_DIRECTORY);
    m_lastUpload = MakeField(IDC_LAST_UPLOAD, true);
    QPushButton* clear = MakeButton("Clear", IDC_CLEAR);
    QPushButton* browse = MakeButton("Browse...", IDC_BROWSE);

    auto* settingsBox = new QGroupBox(QStringLiteral("FTP Settings"));
    auto* settingsGrid = new QGridLayout(settingsBox);
    settingsGrid->addWidget(new QLabel(QStringLiteral("Local path:")), 0, 0);
    settingsGrid->addWidget(m_localPath, 0, 1);
    settingsGrid->addWidget(clear, 0, 2);
    settingsGrid->addWidget(browse, 0, 3);
    const struct
    {
        const char* label;
        QLineEdit* field;
    } fields[] = {
        {"Host Address (ftp.you.com):", m_host},
        {"Name (anonymous):", m_user},
        {"Password (email addr):", m_password},
        {"FTP Directory (/..) :", m_directory},
    };
    int row = 1;
    for (const auto& entry : fields) {
        auto* label = new QLabel(QString::fromLatin1(entry.label));
        label->setBuddy(entry.field);
        settingsGrid->addWidget(label, row, 0);
        settingsGrid->addWidget(entry.field, row, 1, 1, 3);
        ++row;
    }
    settingsGrid->setColumnStretch(1, 1);

    m_fileProgress = new QProgressBar;
    m_fileProgress->setObjectName(IDC_FILE_PROGRESS);
    m_sessionProgress = new QProgressBar;
    m_sessionProgress->setObjectName(IDC_SESSION_PROGRESS);
    for (QProgressBar* bar : {m_fileProgress, m_sessionProgress}) {
        bar->setRange(0, 100);
        bar->setTextVisible(false);
    }
    m_log = new QPlainTextEdit;
    m_log->setObjectName(IDC_LOG);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setMinimumHeight(m_log->fontMetrics().lineSpacing() * LOG_LINES_SHOWN);

    auto* progressBox = new QGroupBox(QStringLiteral("Progress and session details"));
    auto* progressGrid = new QGridLayout(progressBox);
    progressGrid->addWidget(new QLabel(QStringLiteral("File Status:")), 0, 0);
    progressGrid->addWidget(m_fileProgress, 0, 1);
    progressGrid->addWidget(new QLabel(QStringLiteral("Session Progress:")), 1, 0);
    progressGrid->addWidget(m_sessionProgress, 1, 1);
    progressGrid->addWidget(m_log, 2, 0, 1, 2);
    progressGrid->setColumnStretch(1, 1);
    progressGrid->setRowStretch(2, 1);

    QPushButton* ok = MakeButton("Ok", IDC_OK);
    m_disconnect = MakeButton("Disconnect", IDC_DISCONNECT);
    m_connect = MakeButton("Connect", IDC_CONNECT);
    m_connect->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Last upload:")));
    bottom->addWidget(m_lastUpload, 1);
    bottom->addSpacing(m_lastUpload->fontMetrics().averageCharWidth() * 4);
    bottom->addWidget(ok);
    bottom->addWidget(m_disconnect);
    bottom->addWidget(m_connect);

    auto* page = new QVBoxLayout(this);
    page->addWidget(settingsBox);
    page->addWidget(progressBox, 1);
    page->addLayout(bottom);

    // Wide enough for a host name, and for the longest date and time that the locale writes.
    m_host->setMinimumWidth(m_host->fontMetrics().averageCharWidth() * 40);
    const QString longestDate = DateTimeText(CDateTime::FromParts(2028, 12, 28, 23, 58, 58));
    m_lastUpload->setMinimumWidth(m_lastUpload->fontMetrics().horizontalAdvance(longestDate) +
                                  m_lastUpload->fontMetrics().averageCharWidth() * 3);

    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(clear, &QPushButton::clicked, this, [this] { Guarded([this] { OnClear(); }); });
    connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { OnBrowse(); }); });
    connect(m_connect, &QPushButton::clicked, this, [this] { Guarded([this] { OnConnect(); }); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { Guarded([this] { OnDisconnect(); }); });
}

void CFTPDlg::UpdateData(bool take)
{
    if (take) {
        m_settings.m_ftpHost = FromQString(m_host->text());
        m_settings.m_ftpUser = FromQString(m_user->text());
        m_settings.m_ftpPassword = FromQString(m_password->text());
        m_settings.m_ftpDirectory = FromQString(m_directory->text());
        m_settings.m_ftpLocalPath = ToPath(m_localPath->text());
    } else {
        m_host->setText(ToQString(m_settings.m_ftpHost));
        m_user->setText(ToQString(m_settings.m_ftpUser));
        m_password->setText(ToQString(m_settings.m_ftpPassword));
        m_directory->setText(ToQString(m_settings.m_ftpDirectory));
        m_localPath->setText(FromPath(m_settings.m_ftpLocalPath));
    }
    m_lastUpload->setText(DateTimeText(m_settings.m_lastFtpUpload));

    const bool connected = m_ftp->IsConnected();
    m_connect->setEnabled(!connected);
    m_disconnect->setEnabled(connected);
    for (QProgressBar* bar : {m_fileProgress, m_sessionProgress}) {
        if (!connected)
            bar->setValue(0);
        bar->setEnabled(connected);
    }
}

void CFTPDlg::OnBrowse()
{
    UpdateData(true);
    const std::optional<std::string> folder = m_chooseFolder(this, m_settings.m_ftpLocalPath);
    if (!folder)
        return;
    m_settings.m_ftpLocalPath = *folder;
    if (m_settings.m_ftpLocalPath.empty() || m_settings.m_ftpLocalPath.back() != '/')
        m_settings.m_ftpLocalPath += '/';
    UpdateData(false);
    NotifyUser("Caution: This will upload the entire directory.  Place only reports and forms in this directory.  Be "
               "careful not to put data files in this directory.",
               MB_ICONEXCLAMATION | MB_HELP, HELP_FTP);
}

void CFTPDlg::OnClear()
{
    UpdateData(true);
    m_settings.m_ftpLocalPath.clear();
    UpdateData(false);
}

void CFTPDlg::OnConnect()
{
    UpdateData(true);
    // Each session lists the folder afresh, so a second "Connect" uploads each file once.
    m_files.SetSize(0);
    m_nFileIndex = 0;
    m_nTotalBytes = 0;
    m_nSessionBytes = 0;
    m_nLastFileBytes = 0;
    m_nFailedFiles = 0;
    m_bAllUploaded = false;
    m_errorDetail.clear();
    m_lastRefusal.clear();
    try {
        m_listed = CDateTime::Now();
        CDateTime newest;
        if (!m_settings.m_ftpLocalPath.empty())
            FindFiles(newest);
        if (m_bAutomatic && m_settings.m_lastFtpUpload.IsValid() && m_settings.m_lastFtpUpload > newest) {
            // Nothing has changed since the last upload.
            done(QDialog::Accepted);
            return;
        }
        if (m_files.IsEmpty()) {
            constexpr const char* NO_FILES = "No FTP files were found to upload.  Check local path settings.";
            if (m_bAutomatic) {
                // Nobody waits at an automatic session: the text goes to the run's list and the session ends.
                if (m_notice)
                    m_notice(NO_FILES);
                done(QDialog::Accepted);
                return;
            }
            Tell(NO_FILES, MB_ICONINFORMATION | MB_HELP);
            return;
        }
        m_ftp->SetHost(m_settings.m_ftpHost);
        m_ftp->SetUser(Cp1252ToUtf8(m_settings.m_ftpUser));
        m_ftp->SetPassword(Cp1252ToUtf8(m_settings.m_ftpPassword));
        StartAction(FTPACTION_CONNECT, "Connecting");
    } catch (const CException& exception) {
        if (ReportError())
            TellException(exception);
    }
}

// The regular files of the local folder, in the order of their names; newest becomes the latest time one of them
// was changed. A file that cannot be read is listed too, so that its upload fails and the session is not taken
// for complete; what a killed save left beside a file is not the operator's and is left out.
void CFTPDlg::FindFiles(CDateTime& newest)
{
    std::string folder = m_settings.m_ftpLocalPath;
    if (folder.back() != '/')
        folder += '/';
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        if (IsUnfinishedReplacementName(name))
            continue;
        const std::string path = folder + name;
        struct stat status = {};
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool regular = descriptor >= 0 ? fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
                                             : ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        if (descriptor >= 0)
            ::close(descriptor);
        if (!regular)
            continue;
        auto file = std::make_unique<CFtpUploadFile>();
        file->m_path = path;
        file->m_size = status.st_size;
        m_nTotalBytes += file->m_size;
        m_files.Add(std::move(file));
        const CDateTime changed = CDateTime::FromTimeT(status.st_mtime);
        if (changed.IsValid() && changed > newest)
            newest = changed;
    }
}

void CFTPDlg::OnDisconnect()
{
    StartAction(FTPACTION_DISCONNECT, "Aborting");
}

void CFTPDlg::UploadCurrentFile()
{
    if (const CFtpUploadFile* file = m_files.GetAt(m_nFileIndex)) {
        m_ftp->SetLocalFile(file->m_path);
        m_ftp->SetRemoteFile(Cp1252ToUtf8(m_settings.m_ftpDirectory) + FileNameOf(file->m_path));
        m_nLastFileBytes = 0;
        StartAction(FTPACTION_UPLOAD, "Uploading: '" + file->m_path + "'.");
        return;
    }
    m_bAllUploaded = m_nFailedFiles == 0;
    StartAction(FTPACTION_DISCONNECT, "Disconnecting");
}

void CFTPDlg::AddLogLine(const std::string& text)
{
    m_log->moveCursor(QTextCursor::End);
    m_log->insertPlainText(FromLogText(text) + QLatin1Char('\n'));
    m_log->ensureCursorVisible();
}

void CFTPDlg::StartAction(FtpAction action, const std::string& text)
{
    m_ftp->SetAction(action);
    AddLogLine("Starting: " + text);
}

bool CFTPDlg::ReportError()
{
    m_strError.clear();
    const auto code = static_cast<std::int16_t>(m_ftp->GetError());
    if (code == 0)
        return true;
    m_strError = GetFtpErrorText(code);
    AddLogLine("***ERROR: " + m_strError);
    if (m_failure) {
        // Nobody reads the log window of a session that runs alone: the server's own words go with the text.
        const std::string& words = m_lastRefusal.empty() ? m_errorDetail : m_lastRefusal;
        m_failure(words.empty() ? m_strError : m_strError + "  " + words);
        m_lastRefusal.clear();
        return false;
    }
    NotifyUser(m_strError + "  View the log window for more details.", MB_ICONINFORMATION | MB_HELP, HELP_FTP);
    return false;
}

void CFTPDlg::Tell(const std::string& text, unsigned type)
{
    if (m_failure)
        m_failure(text);
    else
        NotifyUser(text, type | MB_HELP, HELP_FTP);
}

void CFTPDlg::TellException(const CException& exception)
{
    if (m_failure)
        m_failure(ReportException(exception, false));
    else
        ReportException(exception, true, CONTEXT_FTPING);
}

void CFTPDlg::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const CException& exception) {
        TellException(exception);
    }
}

void CFTPDlg::OnFtpError(std::int32_t, const std::string& text)
{
    m_errorDetail = text;
    Guarded([this] { ReportError(); });
}

void CFTPDlg::OnFtpConnectChange(bool connected)
{
    Guarded([&] {
        AddLogLine(connected ? "Connected" : "Disconnected");
        UpdateData(true);
    });
}

void CFTPDlg::OnFtpLogLine(const std::string& text)
{
    if (text == "OnSend")
        return;
    // The server's last reply, when it refuses (4xx, 5xx); the client's own remarks and the commands sent do not
    // start with a digit.
    const std::string line = Trim(text);
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
        (line[3] == ' ' || line[3] == '-'))
        m_lastRefusal = line[0] == '4' || line[0] == '5' ? line : std::string();
    Guarded([&] { AddLogLine(line); });
}

void CFTPDlg::OnFtpDone(FtpAction finished)
{
    Guarded([&] {
        switch (finished) {
        case FTPACTION_FAILED:
            if (m_bAutomatic)
                done(QDialog::Rejected);
            break;
        case FTPACTION_CONNECT:
            UploadCurrentFile();
            break;
        case FTPACTION_UPLOAD:
            if (m_ftp->GetError() != 0)
                ++m_nFailedFiles;
            ++m_nFileIndex;
            UploadCurrentFile();
            break;
        case FTPACTION_DISCONNECT: {
            // A refused, unreadable or aborted file leaves the time as it was, so the next session sends it again.
            // The time is that of the listing: a file changed while the session ran may have gone up as it was
            // before, so it is newer than this and goes up again.
            const bool complete = m_bAllUploaded;
            m_bAllUploaded = false;
            if (complete)
                m_settings.m_lastFtpUpload = m_listed;
            if (m_bAutomatic)
                done(complete ? QDialog::Accepted : QDialog::Rejected);
            else
                UpdateData(false);
            break;
        }
        default:
            break;
        }
    });
}

void CFTPDlg::OnFtpProgress(std::int64_t bytes)
{
    if (bytes > m_nLastFileBytes)
        m_nSessionBytes += bytes - m_nLastFileBytes;
    m_nLastFileBytes = bytes;
    m_sessionProgress->setRange(0, 100);
    m_sessionProgress->setValue(Percent(m_nSessionBytes, m_nTotalBytes));
    // An empty bar when no file is under way.
    m_fileProgress->setRange(0, 100);
    const CFtpUploadFile* file = m_files.GetAt(m_nFileIndex);
    m_fileProgress->setValue(file ? Percent(bytes, file->m_size) : 0);
}

bool RunFtpSession(bool automatic, CFtpSettings& settings, QWidget* parent, CFTPDlg::NoticeSink notice,
                   CFTPDlg::NoticeSink failure)
{
    std::unique_ptr<CFTPDlg> dialog;
    try {
        dialog = std::make_unique<CFTPDlg>(settings, automatic, parent);
    } catch (const CMemoryException&) {
        constexpr const char* NO_CLIENT = "Unable to load FTP Control. Is it installed?.";
        if (failure)
            failure(NO_CLIENT);
        else
            NotifyUser(NO_CLIENT, MB_ICONSTOP | MB_HELP, HELP_FTP);
        return false;
    }
    dialog->SetNoticeSink(std::move(notice));
    const bool sinking = static_cast<bool>(failure);
    dialog->SetFailureSink(failure);
    try {
        return dialog->exec() == QDialog::Accepted;
    } catch (const CException& exception) {
        if (sinking)
            failure(ReportException(exception, false));
        else
            ReportException(exception, true, CONTEXT_FTPING);
        return false;
    }
}
