#include "shell/app/automation.h"

#include "shell/app/document_manager.h"
#include "shell/app/quorin_app.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTimer>
#include <QUrl>

namespace {

constexpr const char* DESKTOP_INTERFACE = "org.freedesktop.Application";
constexpr const char* DOCUMENT_PATH = "/com/kestrane/Quorin/Document/%1";

} // namespace

CAutomationServer::CAutomationServer(CQuorinApp& app) : m_app(app)
{
    new CAutomationAdaptor(this);
    new CDesktopApplicationAdaptor(this);
}

CAutomationServer::~CAutomationServer()
{
    if (!m_bRegistered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(PATH);
    bus.unregisterService(SERVICE);
}

CAutomationServer::RegisterResult CAutomationServer::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return NO_BUS;
    if (!bus.registerObject(PATH, this, QDBusConnection::ExportAdaptors))
        return TAKEN;
    // The bus gives the name to one program only: of two starts at the same moment, the other one hands over.
    if (!bus.registerService(SERVICE)) {
        bus.unregisterObject(PATH);
        return TAKEN;
    }
    m_bRegistered = true;
    return REGISTERED;
}

void CAutomationServer::SetReady()
{
    m_bReady = true;
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_waiting);
    for (const std::function<void()>& work : waiting)
        work();
}

void CAutomationServer::WhenReady(std::function<void()> work)
{
    if (m_bReady)
        work();
    else
        m_waiting.push_back(std::move(work));
}

CAutomationServer::HandOverResult CAutomationServer::HandOver(const std::string& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(SERVICE))
        return NO_PROGRAM;
    QDBusMessage call =
        QDBusMessage::createMethodCall(SERVICE, PATH, DESKTOP_INTERFACE, path.empty() ? "Activate" : "Open");
    if (!path.empty())
        call << QStringList{QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))).toString()};
    call << QVariantMap{};
    // Sent without waiting for an answer. The bus takes a connection's messages in order, so once it has answered a
    // later question the call is on its way to the program, also after this start has ended.
    if (!bus.send(call))
        return NOT_DELIVERED;
    return bus.interface()->isServiceRegistered(SERVICE).isValid() ? HANDED_OVER : NOT_DELIVERED;
}

QDBusObjectPath CAutomationServer::Export(QObject* document)
{
    const QString path = QString(DOCUMENT_PATH).arg(m_nextDocument++);
    QDBusConnection::sessionBus().registerObject(path, document,
                                                 QDBusConnection::ExportAdaptors | QDBusConnection::ExportAllSlots);
    return QDBusObjectPath(path);
}

QDBusObjectPath CAutomationAdaptor::CreateDocument(const QDBusMessage& message)
{
    // A document made while the program starts would take settings that are not read yet: the client waits.
    message.setDelayedReply(true);
    m_server.WhenReady([&server = m_server, message] {
        CDocumentManager* documents = server.App().GetDocumentManager();
        QObject* document = documents ? documents->CreateAutomationDocument() : nullptr;
        QDBusConnection::sessionBus().send(
            document ? message.createReply(QVariant::fromValue(server.Export(document)))
                     : message.createErrorReply(QDBusError::Failed, "No form document could be created."));
    });
    return {};
}

void CDesktopApplicationAdaptor::Activate(const QVariantMap&)
{
    m_server.WhenReady([&server = m_server] { server.App().TakeUserControl(); });
}

void CDesktopApplicationAdaptor::Open(const QStringList& uris, const QVariantMap&)
{
    // The files open after the answer, so that a box shown while opening one keeps no caller waiting; while the
    // program starts, after the start.
    m_server.WhenReady([&server = m_server, uris] {
        QTimer::singleShot(0, &server, [&server, uris] {
            server.App().TakeUserControl();
            for (const QString& uri : uris) {
                const QUrl url(uri);
                const QString path = url.isLocalFile() ? url.toLocalFile() : uri;
                server.App().OpenDocumentFile(QFile::encodeName(path).toStdString());
            }
        });
    });
}
