#pragma once
// The program on the session bus, as service com.kestrane.Quorin with the object /com/kestrane/Quorin:
// - com.kestrane.Quorin: CreateDocument() -> o, a form without a window for an automation client; its object
//   has the interface com.kestrane.Quorin.Document and lives until its client releases it;
// - org.freedesktop.Application: Open(as, a{sv}) and Activate(a{sv}), by which a second start of the program
//   hands its file to the one that runs.
// With no bus the program runs without automation.
//
// The name is taken first thing, before anything can show a box, so that a later start finds this program even
// while it still starts. Calls that come meanwhile wait until the program is ready for them.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

class CQuorinApp;

class CAutomationServer : public QObject
{
public:
    static constexpr const char* SERVICE = "com.kestrane.Quorin";
    static constexpr const char* PATH = "/com/kestrane/Quorin";

    explicit CAutomationServer(CQuorinApp& app);
    ~CAutomationServer() override;

    enum RegisterResult : int
    {
        REGISTERED, // this program holds the service name
        NO_BUS,     // there is no session bus to be reached
        TAKEN,      // another program holds the name
    };
    // Takes the service name.
    RegisterResult Register();
    enum HandOverResult : int
    {
        NO_PROGRAM,    // nobody holds the service name: this start is the program
        HANDED_OVER,   // the bus has the call for the program that holds it
        NOT_DELIVERED, // a program holds it, but the call could not be sent
    };
    // Hands the file (an absolute path; empty for none, which brings that program to the front) to the program that
    // holds the service name. Waits only for the bus, never for the file to be opened, as the running program may be
    // showing a box meanwhile.
    static HandOverResult HandOver(const std::string& path);

    CQuorinApp& App() const { return m_app; }
    // From now on the calls are answered; those that came while the program started are taken at once, in order.
    void SetReady();
    // Runs the work now when the program is ready, else once it is.
    void WhenReady(std::function<void()> work);
    // Puts the document's object on the bus; its path.
    QDBusObjectPath Export(QObject* document);

private:
    CQuorinApp& m_app;
    bool m_bRegistered = false;
    bool m_bReady = false;
    std::vector<std::function<void()>> m_waiting;
    int m_nextDocument = 1;
};

// com.kestrane.Quorin on the application object.
class CAutomationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrane.Quorin")

public:
    explicit CAutomationAdaptor(CAutomationServer* server) : QDBusAbstractAdaptor(server), m_server(*server) {}

public slots:
    QDBusObjectPath CreateDocument(const QDBusMessage& message);

private:
    CAutomationServer& m_server;
};

// org.freedesktop.Application on the application object.
class CDesktopApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit CDesktopApplicationAdaptor(CAutomationServer* server) : QDBusAbstractAdaptor(server), m_server(*server) {}

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    CAutomationServer& m_server;
};
