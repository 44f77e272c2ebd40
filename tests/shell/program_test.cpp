// The real program, started as the desktop starts it, on the offscreen platform and the test's own bus.

#include "engine/document/quorin_doc.h"
#include "shell/app/automation.h"
#include "shell/app/quorin_app.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

namespace {

constexpr int WAIT_MS = 30000;

class Program : public ::testing::Test
{
protected:
    Program()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
    }

    static std::unique_ptr<QProcess> Start(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->start(QUORIN_PROGRAM, arguments);
        EXPECT_TRUE(process->waitForStarted(WAIT_MS));
        return process;
    }
    static bool WaitForService()
    {
        return QTest::qWaitFor(
            [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(CAutomationServer::SERVICE); },
            WAIT_MS);
    }
    static void Terminate(QProcess& process)
    {
        kill(static_cast<pid_t>(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(WAIT_MS));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    static QByteArray StoredBlob()
    {
        return QSettings("Kestrane: Quorin", "Quorin").value("Quorin/Prefs").toByteArray();
    }

    CTempHome m_home;
};

TEST_F(Program, AutomationStartRunsHiddenAndWritesTheSettingsWhenTerminated)
{
    auto program = Start({"--automation"});
    ASSERT_TRUE(WaitForService());
    Terminate(*program);

    // A first start has no settings; a hidden program waits on no box but says so.
    EXPECT_TRUE(program->readAllStandardOutput().contains(
        "Note: Unable to locate INI settings (Normal for first time users).  Using default values"));
    const QByteArray blob = StoredBlob();
    ASSERT_GE(blob.size(), 2);
    EXPECT_EQ(blob.left(2), QByteArray("\x05\x00", 2));
}

TEST_F(Program, ASecondStartHandsItsFileToTheRunningProgram)
{
    {
        // Settings from an earlier run, so that no first-start box waits.
        CQuorinApp earlier;
        earlier.m_pollSettings.m_nMatchRate = 77;
        ASSERT_TRUE(earlier.SaveSettings());
        // Forms that open without a word, so that no box waits either.
        for (const char* name : {"first.qnf", "second.qnf"}) {
            CQuorinDoc form;
            ASSERT_TRUE(form.OnSaveDocument(m_home / name));
        }
    }
    auto first = Start({QString::fromStdString(m_home / "first.qnf")});
    ASSERT_TRUE(WaitForService());

    auto second = Start({QString::fromStdString(m_home / "second.qnf")});
    ASSERT_TRUE(second->waitForFinished(WAIT_MS));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    Terminate(*first);
    CQuorinApp after;
    after.LoadSettings();
    EXPECT_EQ(after.m_pollSettings.m_nMatchRate, 77) << "the settings went through the program unchanged";
}

TEST_F(Program, ASecondStartEndsWhileTheRunningProgramShowsABoxForItsFile)
{
    {
        CQuorinApp earlier;
        ASSERT_TRUE(earlier.SaveSettings());
        CQuorinDoc form;
        ASSERT_TRUE(form.OnSaveDocument(m_home / "first.qnf"));
    }
    auto first = Start({QString::fromStdString(m_home / "first.qnf")});
    ASSERT_TRUE(WaitForService());

    // The running program answers a file that is not there with a box, which waits for the operator; every start
    // after it still only hands its file over, or, without one, brings the program forward, and ends.
    for (const QStringList& arguments : {QStringList{QString::fromStdString(m_home / "missing.qnf")},
                                         QStringList{QString::fromStdString(m_home / "first.qnf")}, QStringList{}}) {
        auto second = Start(arguments);
        ASSERT_TRUE(second->waitForFinished(WAIT_MS)) << arguments.join(' ').toStdString();
        EXPECT_EQ(second->exitCode(), 0) << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    Terminate(*first);
}

TEST_F(Program, AnAutomationStartWithoutABusEnds)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (m_home / "no-bus")));
    program->setProcessEnvironment(environment);
    program->start(QUORIN_PROGRAM, {"--automation"});
    ASSERT_TRUE(program->waitForFinished(WAIT_MS));
    EXPECT_NE(program->exitCode(), 0);
}

} // namespace
