#include "shell/app/quorin_app.h"

#include "engine/document/quorin_doc.h"
#include "platform/core/variant.h"
#include "shell/app/about_dialog.h"
#include "shell/app/automation.h"
#include "shell/app/document_manager.h"
#include "shell/app/file_dialogs.h"
#include "shell/app/help_viewer.h"
#include "shell/app/termination.h"
#include "shell/frames/main_frame.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <memory>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusReply>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

namespace {

TEST(AgeColor, FadesFromRedToBlueInTenMinutes)
{
    const CDateTime now = CDateTime::FromParts(2026, 3, 4, 12, 0, 0);
    SetClockSource([now] { return now; });
    const struct
    {
        int age;
        std::uint32_t colour;
    } cases[] = {
        {0, 0x0000FF},   {30, 0x0000F5},  {300, 0x00009F}, {301, 0x7F0000},
        {450, 0xBF0000}, {600, 0xFF0000}, {601, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQuorinApp::GetAgeColor(now.AddSeconds(-c.age)), c.colour) << c.age;
    EXPECT_EQ(CQuorinApp::GetAgeColor(CDateTime::Invalid()), 0u);
    EXPECT_EQ(CQuorinApp::GetVariantAgeColor(CVariant(now.AddSeconds(-30))), 0x0000F5);
    EXPECT_EQ(CQuorinApp::GetVariantAgeColor(CVariant(std::string("12:00"))), -1);
    EXPECT_EQ(CQuorinApp::GetVariantAgeColor(CVariant()), -1);
    SetClockSource({});
}

TEST(TextSize, AppliesToAllTextAndKeepsTheSelection)
{
    CQuorinApp app;
    app.OnTextSize(32945);
    EXPECT_EQ(app.m_zoom, 125);
    EXPECT_EQ(app.m_fontHeight, 250);

    QTextEdit control;
    control.setPlainText("First line\nSecond line");
    QTextCursor cursor = control.textCursor();
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    control.setTextCursor(cursor);

    app.ApplyTextSize(control);
    EXPECT_EQ(control.textCursor().anchor(), 2);
    EXPECT_EQ(control.textCursor().position(), 7);
    QTextCursor end(control.document());
    end.movePosition(QTextCursor::End);
    EXPECT_DOUBLE_EQ(end.charFormat().fontPointSize(), 12.5);
    EXPECT_DOUBLE_EQ(control.document()->defaultFont().pointSizeF(), 12.5);
}

TEST(Application, IsTheEngineHostWithItsDocumentList)
{
    CNotifications boxes;
    {
        CQuorinApp app;
        EXPECT_EQ(theApp, &app);
        EXPECT_EQ(&GetEngineHost(), &app);
        GetEngineHost().FeatureNotComplete("Importing from databases.");
        ASSERT_EQ(boxes.m_boxes.size(), 1u);
        EXPECT_EQ(boxes.m_boxes[0].text, "Sorry, This feature is not yet complete.\nImporting from databases.");
        EXPECT_EQ(boxes.m_boxes[0].type, MB_ICONINFORMATION | MB_HELP);
        EXPECT_EQ(boxes.m_boxes[0].helpContext, 10002u);

        app.m_defaultPrefs.m_formTitle = "Staff survey";
        std::vector<std::string> stopped;
        app.SetMonitorStop([&](CQuorinDoc& document) { stopped.push_back(document.GetTitle()); });
        auto first = std::make_unique<CQuorinDoc>();
        auto second = std::make_unique<CQuorinDoc>();
        EXPECT_EQ(first->m_qnDoc.m_prefs.m_formTitle, "Staff survey") << "a new form starts with the defaults";
        first->SetTitle("first");
        first.reset();
        EXPECT_EQ(app.OpenDocuments(), std::vector<CQuorinDoc*>{second.get()});
        EXPECT_EQ(stopped, std::vector<std::string>{"first"});

        // Quick Add shows its dialog, unless another one is installed.
        QString shown;
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                shown = dialog->windowTitle();
                dialog->close();
            }
        });
        app.QuickAdd(*second);
        EXPECT_EQ(shown, "Quick Add");
        CQuorinDoc* added = nullptr;
        app.SetQuickAddDialog([&](CQuorinDoc& document) { added = &document; });
        app.QuickAdd(*second);
        EXPECT_EQ(added, second.get());
        app.SetMonitorStop({});
    }
    EXPECT_NE(dynamic_cast<CHeadlessEngineHost*>(&GetEngineHost()), nullptr) << "the host goes with the application";
}

TEST(Application, ConvertsTheEngineFileFilters)
{
    const struct
    {
        std::string filter;
        QString qt;
    } cases[] = {
        {"Quorin Forms (*.qnf)|*.qnf|All Files (*.*)|*.*||", "Quorin Forms (*.qnf);;All Files (*.*)"},
        {"Text Files|*.txt;*.csv||", "Text Files (*.txt *.csv)"},
        {"Pages (*.htm)|*.htm|", "Pages (*.htm)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQtFileFilter(c.filter), c.qt) << c.filter;
}

TEST(AboutDialog, OkOrAKeyClosesItTheWebSiteButtonDoesNot)
{
    CQuorinApp app;
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Quorin");
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Quorin, By Kestrane"));
    EXPECT_TRUE(texts.contains("For support or sales contact:"));

    dialog.show();
    auto* webSite = dialog.findChild<QPushButton*>("2");
    ASSERT_TRUE(webSite);
    EXPECT_EQ(webSite->text(), "Visit our web site...");
    // Without a built-in address the site is the help that ships with the program.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(app.Help().isVisible());
    EXPECT_EQ(app.Help().CurrentTopic().toStdString(), "contents.md");

    QTest::keyClick(&dialog, Qt::Key_A);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    dialog.show();
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    dialog.show();
    QTest::mouseClick(&dialog, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible()) << "its close button closes it";
}

TEST(HelpViewer, FindsTopicsByContextAndFollowsLinks)
{
    CHelpViewer viewer;
    EXPECT_EQ(CHelpViewer::TopicOf(10001), "first_start.md");
    EXPECT_EQ(CHelpViewer::TopicOf(0x10000 + 33006), "publish_ftp.md");
    EXPECT_FALSE(CHelpViewer::TopicOf(0x20000 + 9999));

    viewer.ShowContext(0x20000 + 9999);
    EXPECT_EQ(viewer.CurrentTopic().toStdString(), "contents.md") << "a context without a topic shows the contents";
    auto* browser = viewer.findChild<QTextBrowser*>();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->toPlainText().contains("Quorin Help"));
    browser->setSource(QUrl("qrc:/help/main_window.md"));
    EXPECT_TRUE(browser->toPlainText().contains("The main window"));
    EXPECT_FALSE(browser->toPlainText().contains("# The main window")) << "shown as Markdown";
}

TEST(HelpViewer, ShiftF1HelpsWithTheNextClick)
{
    CTempHome home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home / "config"));
    CQuorinApp app;
    CMainFrame& frame = app.CreateMainFrame();
    frame.show();

    frame.OnContextHelp();
    // A click on the status bar: the main window's help.
    QTest::mouseClick(frame.statusBar(), Qt::LeftButton);
    EXPECT_EQ(app.Help().CurrentTopic().toStdString(), "main_window.md");
    app.Help().ShowContents();

    // Escape leaves the mode; the next click is an ordinary one.
    frame.OnContextHelp();
    QTest::keyClick(&frame, Qt::Key_Escape);
    app.Help().ShowContents();
    QTest::mouseClick(frame.MdiArea()->viewport(), Qt::LeftButton);
    EXPECT_EQ(app.Help().CurrentTopic().toStdString(), "contents.md");

    // A click on a window with a help id of its own.
    frame.OnContextHelp();
    QTest::mouseClick(frame.MdiArea()->viewport(), Qt::LeftButton);
    EXPECT_EQ(app.Help().CurrentTopic().toStdString(), "main_window.md");
}

// Plays the user in front of each message box: presses F1, notes the help topic then shown, and answers the box.
class CF1User
{
public:
    CF1User()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(10);
    }

    std::vector<std::string> m_topics;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->buttons().isEmpty())
            return;
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_F1);
        // The help opens in a viewer of the box, which would block the program's own.
        const QList<QWidget*> viewers = box->findChildren<QWidget*>("help");
        const auto* viewer = viewers.size() == 1 ? dynamic_cast<const CHelpViewer*>(viewers[0]) : nullptr;
        m_topics.push_back(viewer ? viewer->CurrentTopic().toStdString() : "no help");
        box->buttons().front()->click();
    }

    QTimer m_poll;
};

TEST(HelpViewer, F1InAMessageBoxShowsTheBoxsOwnTopic)
{
    CTempHome home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home / "config"));
    CQuorinApp app;
    CF1User user;
    // A first start: its box comes up before the main window exists.
    ASSERT_TRUE(app.InitInstance({}));
    // With the main window up, a box with a help context of its own, and one without.
    NotifyUser("Lock the form?", MB_YESNO | MB_ICONQUESTION, 32931);
    NotifyUser("Done.", MB_OK, 0);
    EXPECT_EQ(user.m_topics, (std::vector<std::string>{"first_start.md", "lock.md", "main_window.md"}));
    app.ExitInstance();
}

// A document object as an automation client sees it.
class CFakeAutomationDocument : public QObject
{
public:
    CFakeAutomationDocument() { setObjectName("document"); }
};

class CAutomationDocuments : public CDocumentManager
{
public:
    CQuorinDoc* NewDocument() override { return nullptr; }
    CQuorinDoc* OpenDocument(const std::string& path) override
    {
        m_opened.push_back(path);
        return nullptr;
    }
    QObject* CreateAutomationDocument() override
    {
        if (!m_bCanCreate)
            return nullptr;
        m_created.push_back(std::make_unique<CFakeAutomationDocument>());
        return m_created.back().get();
    }
    bool SaveAllModified() override { return true; }
    void TextSizeChanged() override {}
    std::string DescribeDocument(const CQuorinDoc&) override { return {}; }

    bool m_bCanCreate = true;
    std::vector<std::string> m_opened;
    // A client would release them; the test does.
    std::vector<std::unique_ptr<QObject>> m_created;
};

TEST(Automation, ServesTheApplicationObjectOnTheBus)
{
    CTempHome home;
    CQuorinApp app;
    CAutomationDocuments documents;
    app.SetDocumentManager(&documents);
    CAutomationServer server(app);
    ASSERT_EQ(server.Register(), CAutomationServer::REGISTERED);
    server.SetReady();
    CAutomationServer second(app);
    EXPECT_EQ(second.Register(), CAutomationServer::TAKEN);

    // Calls from a client of its own, answered while the test waits.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    auto call = [&](const char* method) {
        QDBusPendingCall pending = client.asyncCall(QDBusMessage::createMethodCall(
            CAutomationServer::SERVICE, CAutomationServer::PATH, "com.kestrane.Quorin", method));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
        return pending;
    };
    QDBusPendingReply<QDBusObjectPath> created = call("CreateDocument");
    ASSERT_FALSE(created.isError()) << created.error().message().toStdString();
    EXPECT_EQ(created.value().path(), "/com/kestrane/Quorin/Document/1");

    documents.m_bCanCreate = false;
    QDBusPendingReply<QDBusObjectPath> refused = call("CreateDocument");
    EXPECT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().message(), "No form document could be created.");

    // A second start hands its file over.
    QDBusMessage open = QDBusMessage::createMethodCall(CAutomationServer::SERVICE, CAutomationServer::PATH,
                                                       "org.freedesktop.Application", "Open");
    open << QStringList{"file:///forms/Staff%20survey.qnf"} << QVariantMap{};
    QDBusPendingCall opened = client.asyncCall(open);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.isFinished(); }, 10000));
    EXPECT_FALSE(opened.isError()) << opened.error().message().toStdString();
    // The file opens after the answer, so that a box shown meanwhile keeps no caller waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !documents.m_opened.empty(); }, 10000));
    EXPECT_EQ(documents.m_opened, std::vector<std::string>{"/forms/Staff survey.qnf"});
    QDBusConnection::disconnectFromBus("client");
}

} // namespace

namespace {

TEST(Automation, AHiddenStartEndsWithItsLastDocument)
{
    CTempHome home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home / "config"));
    CNotifications boxes;
    CQuorinApp app;
    ASSERT_TRUE(app.InitInstance({"--automation"}));
    EXPECT_TRUE(app.IsAutomationStart());
    EXPECT_FALSE(app.MainFrame()->isVisible());
    EXPECT_EQ(GetUserNotifier(), &boxes) << "no box of its own waits for an answer";

    auto first = std::make_unique<CQuorinDoc>();
    auto second = std::make_unique<CQuorinDoc>();
    first.reset();
    // The event loop ends once the last document has gone; the guard only keeps a fault from hanging the test.
    bool ended = false;
    QTimer::singleShot(0, [&] { second.reset(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    ended = QApplication::exec() == 0;
    EXPECT_TRUE(ended);
    app.ExitInstance();
}

} // namespace

namespace {

// Puts back what the termination signals did before the test, so that they end the test program again.
class CSignalDispositions
{
public:
    CSignalDispositions()
    {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            ::sigaction(SIGNALS[i], nullptr, &m_saved[i]);
    }
    ~CSignalDispositions()
    {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
            ::sigaction(SIGNALS[i], &m_saved[i], nullptr);
    }
    CSignalDispositions(const CSignalDispositions&) = delete;
    CSignalDispositions& operator=(const CSignalDispositions&) = delete;

private:
    static constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_saved[std::size(SIGNALS)] = {};
};

TEST(Termination, ASignalWritesTheSettingsBeforeAnythingCanAsk)
{
    CTempHome home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home / "config"));
    const CSignalDispositions dispositions;
    // The handler is installed once for the whole process and outlives this application: it must not reach it
    // once it is gone.
    auto app = std::make_shared<CQuorinApp>();
    app->m_pollSettings.m_nMatchRate = 71;
    QuitOnTerminationSignals([weak = std::weak_ptr<CQuorinApp>(app)] {
        if (const std::shared_ptr<CQuorinApp> running = weak.lock())
            running->SaveSettings();
    });
    // The signal ends the event loop as Exit does. It ends it from within, as in the program: an exit with no loop
    // running would end every box opened afterwards at once. The guard only keeps a fault from hanging the test.
    QTimer::singleShot(0, [] { EXPECT_EQ(::raise(SIGTERM), 0); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(TerminationRequested());
    // The question about unsaved forms may wait for the operator; the settings are on disk already.
    CQuorinApp after;
    after.LoadSettings();
    EXPECT_EQ(after.m_pollSettings.m_nMatchRate, 71);
}

} // namespace
