#include "reports/ftp/ftp_control.h"

namespace {

// The dialog names its controls by their ids.
constexpr const char* CONTROL_ID = "1321";

} // namespace

CFtp::CFtp(CFtpClient::Listener& listener, QObject* parent) : QObject(parent), m_client(listener)
{
    setObjectName(CONTROL_ID);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
}

void CFtp::SetAction(FtpAction action)
{
    switch (action) {
    case FTPACTION_CONNECT:
        m_client.Connect(m_login);
        break;
    case FTPACTION_UPLOAD:
        m_client.Upload(m_localFile, m_remoteFile);
        break;
    case FTPACTION_DISCONNECT:
        m_client.Disconnect();
        break;
    default:
        return;
    }
    if (!m_running)
        m_timer.start(0);
}

void CFtp::Run()
{
    // A message box opened by a notice runs its own event loop; the client waits until it is answered.
    m_running = true;
    const int wait = m_client.Poll();
    m_running = false;
    if (wait >= 0)
        m_timer.start(wait);
}
