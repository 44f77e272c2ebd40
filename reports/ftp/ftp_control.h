#pragma once
// The FTP control of the session dialog: the background FTP client, given its connection and file properties
// and started by writing an action, run from the Qt event loop by a timer while it has work.

#include "platform/ftp/ftp_client.h"

#include <QObject>
#include <QTimer>

#include <string>

class CFtp : public QObject
{
public:
    CFtp(CFtpClient::Listener& listener, QObject* parent);

    void SetHost(const std::string& host) { m_login.host = host; }
    void SetUser(const std::string& user) { m_login.user = user; }
    void SetPassword(const std::string& password) { m_login.password = password; }
    void SetLocalFile(const std::string& path) { m_localFile = path; }
    void SetRemoteFile(const std::string& path) { m_remoteFile = path; }
    // Starts FTPACTION_CONNECT, FTPACTION_UPLOAD or FTPACTION_DISCONNECT with the properties as they stand.
    void SetAction(FtpAction action);
    // The action under way, or in a done notice the one that finished.
    FtpAction GetAction() const { return m_client.GetAction(); }
    std::int32_t GetError() const { return m_client.GetError(); }
    bool IsConnected() const { return m_client.IsConnected(); }

private:
    void Run();

    CFtpClient m_client;
    QTimer m_timer;
    CFtpLogin m_login;
    std::string m_localFile;
    std::string m_remoteFile;
    bool m_running = false;
};
