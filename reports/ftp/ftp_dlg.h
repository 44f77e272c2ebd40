#pragma once
// The "FTP Session" dialog: uploads every file of one local folder to one directory of an FTP server, so that the
// reports written there are published. Manually the operator edits the settings, connects and closes with "Ok";
// automatically it connects by itself, uploads and closes, and ends at once when nothing is newer than the last
// finished upload. Controls carry their ids as object names.

#include "foundation/ks_array.h"
#include "platform/ftp/ftp_client.h"
#include "reports/ftp/ftp_settings.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CFtp;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// One file of a session.
struct CFtpUploadFile
{
    std::string m_path; // full path of the local file
    std::int64_t m_size = 0;
};

class CFTPDlg : public QDialog, private CFtpClient::Listener
{
public:
    static constexpr int IDD = 235;
    static constexpr unsigned HELP_CONTEXT = 0x20000 + IDD;

    // Asks the operator for a folder, starting at the given one; nothing when cancelled.
    using FolderChooser = std::function<std::optional<std::string>(QWidget* parent, const std::string& start)>;

    // Throws CMemoryException when the FTP client cannot be set up.
    CFTPDlg(CFtpSettings& settings, bool automatic, QWidget* parent = nullptr);
    ~CFTPDlg() override;

    // Replaces the folder dialog that "Browse..." opens.
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Where an automatic session writes what it would otherwise ask a person to read.
    using NoticeSink = std::function<void(const std::string& text)>;
    void SetNoticeSink(NoticeSink sink) { m_notice = std::move(sink); }
    // Where a session that nobody watches writes each failure, with the server's words, instead of a box.
    void SetFailureSink(NoticeSink sink) { m_failure = std::move(sink); }

private:
    void BuildLayout();
    // Moves the fields into the settings (take) or the settings into the fields; both show the last-upload time
    // and set the buttons from the connection.
    void UpdateData(bool take);

    void OnBrowse();
    void OnClear();
    void OnConnect();
    void OnDisconnect();
    void FindFiles(CDateTime& newest);
    void UploadCurrentFile();
    void AddLogLine(const std::string& text);
    void StartAction(FtpAction action, const std::string& text);
    bool ReportError();
    // A box, or a line to the failure sink when there is one.
    void Tell(const std::string& text, unsigned type);
    void TellException(const CException& exception);
    // Runs a command or notice handler; a failure in it is reported, never passed to the event loop.
    void Guarded(const std::function<void()>& handler);

    void OnFtpError(std::int32_t code, const std::string& text) override;
    void OnFtpConnectChange(bool connected) override;
    void OnFtpLogLine(const std::string& text) override;
    void OnFtpDone(FtpAction finished) override;
    void OnFtpProgress(std::int64_t bytes) override;

    CFtpSettings& m_settings;
    bool m_bAutomatic;
    CKSArray<CFtpUploadFile> m_files;
    int m_nFileIndex = 0;
    std::int64_t m_nTotalBytes = 0;
    std::int64_t m_nSessionBytes = 0;
    std::int64_t m_nLastFileBytes = 0;
    // Files of this session that the server refused or that could not be read.
    int m_nFailedFiles = 0;
    // Set when the last file is behind a session in which every file went up; only then is the time recorded.
    bool m_bAllUploaded = false;
    std::string m_strError;
    // What the client said of the last error, and the server's last refusal (a 4xx or 5xx reply).
    std::string m_errorDetail;
    std::string m_lastRefusal;
    // When this session listed the folder: a file changed after it goes up with the next session.
    CDateTime m_listed;
    FolderChooser m_chooseFolder;
    NoticeSink m_notice;
    NoticeSink m_failure;

    QLineEdit* m_localPath = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_directory = nullptr;
    QLineEdit* m_lastUpload = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QProgressBar* m_sessionProgress = nullptr;
    QProgressBar* m_fileProgress = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_disconnect = nullptr;
    CFtp* m_ftp = nullptr;
};

// Runs the dialog modally, manually or automatically, on the given settings. True when it ended with "Ok"; false
// when it was cancelled, an automatic session failed, or the dialog could not be made (each failure shown, or
// given to the failure sink when there is one). An automatic session with nothing to upload tells the notice
// sink, when there is one, and ends with "Ok".
bool RunFtpSession(bool automatic, CFtpSettings& settings, QWidget* parent = nullptr, CFTPDlg::NoticeSink notice = {},
                   CFTPDlg::NoticeSink failure = {});
