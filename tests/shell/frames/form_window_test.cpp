/*
 * Drives form windows through the main frame with real widgets, mouse and key events, and follows
 * each action to the titles, panes, files or fields it should change. FormWindow joins a
 * CQuorinApp, its document manager and its main frame in a temporary home; a new document appears
 * as a CChildFrame in the frame's MDI area, and clicks on that window's list switch its panes.
 * Message boxes go to a recorder that also supplies the answers. Modal dialogs block their caller,
 * so they are operated from timers set before they open.
 */
#include "shell/frames/child_frame.h"

#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "foundation/ui/qt_text.h"
#include "mail/mail_dialogs.h"
#include "shell/app/automation.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "shell/frames/navigation.h"
#include "shell/frames/qn_pane.h"
#include "shell/settings/prefs_sheet.h"
#include "shell/views/form_edit_view.h"
#include "shell/views/qn_pane_edit.h"
#include "tests/support/desktop_opener.h"
#include "tests/support/file_bytes.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// The order of the members matters: the home exists before the application, the recorder before
// anything that might show a box, and m_documents and m_frame are made from m_app. Destruction
// runs in reverse, so the document manager goes before the application it refers to.
class FormWindow : public ::testing::Test
{
protected:
    FormWindow()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
        m_frame.show();
    }

    // Finds the window by the address of its document. Not every open document has one, for
    // example a form created over D-Bus; for those the exception ends the test as a failure.
    CChildFrame& Window(const CQuorinDoc& document) const
    {
        for (CChildFrame* frame : m_documents.Frames())
            if (&frame->Document() == &document)
                return *frame;
        throw std::runtime_error("no window");
    }

    // The PANE_ constants serve as row numbers. The event goes to the viewport because that is
    // where an item view takes its mouse input, and visualRect is given in the viewport's
    // coordinates.
    void ClickItem(CChildFrame& window, int item)
    {
        CQNViewList& list = window.ViewList();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(item, 0)).center());
    }

    // Runs the actions on the settings sheet that the call opens; they end by closing it.
    void WithSheet(const std::function<void(CPrefsSheet&)>& actions, const std::function<void()>& call)
    {
        // Set before the call because a modal sheet blocks its caller; the sheet's own event loop
        // then fires the timer. The call must therefore run an event loop before it returns, as
        // the lambda refers to this function's parameters.
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<CPrefsSheet*>(QApplication::activeModalWidget());
            if (!sheet) {
                ADD_FAILURE() << "the sheet is not open";
                return;
            }
            actions(*sheet);
        });
        call();
    }

    CTempHome m_home;
    CNotifications m_boxes;
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame = m_app.CreateMainFrame();
};

TEST_F(FormWindow, ANewFormOpensInItsWindowOnThePreview)
{
    m_frame.OnCommand(ID_FILE_NEW);
    ASSERT_EQ(m_app.OpenDocuments().size(), 1u);
    CQuorinDoc& document = *m_app.OpenDocuments().front();
    CChildFrame& window = Window(document);
    EXPECT_EQ(document.GetWindow(), &window);
    EXPECT_EQ(m_frame.MdiArea()->subWindowList().size(), 1);
    // The child frame sits inside a QMdiSubWindow; title and geometry belong to that parent.
    EXPECT_EQ(window.parentWidget()->windowTitle(), "Untitled");
    ASSERT_NE(window.CurrentPane(), nullptr);
    // A new form shows the preview although the list's current row is Edit, row 0, so pane and row
    // are checked separately and must not be taken for one state.
    EXPECT_EQ(window.CurrentPane()->Index(), PANE_PREVIEW);
    EXPECT_EQ(window.ViewList().currentRow(), 0) << "the list starts on Edit";
    EXPECT_EQ(window.ViewList().count(), 5);
    EXPECT_EQ(window.GetStatusBar(), &window.StatusBar());
    EXPECT_FALSE(window.property("locked").toBool());

    // An unsaved form has no database: the Data pane says so and gives way to the preview.
    ClickItem(window, PANE_DATA);
    ASSERT_NE(window.CurrentPane(), nullptr);
    EXPECT_EQ(window.CurrentPane()->Index(), PANE_PREVIEW);
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.m_boxes[0].text.find("Unable to open database because the form has not been saved or locked."),
              std::string::npos);

    ClickItem(window, PANE_EDIT);
    ASSERT_NE(window.CurrentPane(), nullptr);
    EXPECT_EQ(window.CurrentPane()->Index(), PANE_EDIT);
    EXPECT_EQ(window.CurrentPane()->Title(), "Form Edit");
}

TEST_F(FormWindow, ANewWindowFillsMostOfTheAreaAndLiesWhollyInIt)
{
    // Where the area is narrower than 640, the limit is the area itself: at 490 wide, min(490,
    // 640) asks for 490, which together with the contains check means exactly the full width. A
    // wider area only has to give 640. Height works the same way with 480. The windows of the
    // first size stay open, so the second size starts with three already in place.
    for (const QSize frame : {QSize(1200, 900), QSize(500, 360)}) {
        m_frame.resize(frame);
        QApplication::processEvents();
        // The second and third windows too, which the area places beside the ones already there.
        for (int count = 1; count <= 3; ++count) {
            CChildFrame& window = Window(*m_documents.NewDocument());
            QApplication::processEvents();
            const QRect area = m_frame.MdiArea()->viewport()->rect();
            const QRect placed = window.parentWidget()->geometry();
            EXPECT_TRUE(area.contains(placed)) << frame.width() << " window " << count << ": " << placed.x() << ","
                                               << placed.y() << " " << placed.width() << "x" << placed.height();
            EXPECT_GE(placed.width(), std::min(area.width(), 640)) << frame.width();
            EXPECT_GE(placed.height(), std::min(area.height(), 480)) << frame.width();
        }
    }
}

TEST_F(FormWindow, SettingsOpensTheDocumentsSheetAndReportsTheReport)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    CChildFrame& window = Window(document);
    CQNPane* pane = window.CurrentPane();

    QString title;
    WithSheet(
        [&](CPrefsSheet& sheet) {
            title = sheet.windowTitle();
            QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        },
        [&] { ClickItem(window, PANE_SETTINGS); });
    EXPECT_TRUE(title.endsWith("Document Settings")) << title.toStdString();
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(window.CurrentPane(), pane) << "the settings leave the pane as it was";

    // No opening is expected at first; this opener is in place so that its empty list can prove
    // it.
    CDesktopOpener watching(m_home / "watching");
    // A location that came with someone's form file is refused unless it names a web page.
    const std::string dotFile = m_home / ".profile";
    std::ofstream(dotFile) << "umask 022\n";
    document.m_qnDoc.m_prefs.m_localReportLocation = dotFile;
    ClickItem(window, PANE_REPORTS);
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.m_boxes[0].text, "The Local Report Location '" + dotFile +
                                           "' must name a file ending in .htm or .html.  Check WEB settings.");
    EXPECT_EQ(FileText(dotFile), "umask 022\n");
    EXPECT_TRUE(watching.Opened().empty());
    m_boxes.m_boxes.clear();

    document.m_qnDoc.m_prefs.m_localReportLocation = m_home / "report.htm";
    {
        CDesktopOpener opener(m_home / "bin");
        ClickItem(window, PANE_REPORTS);
        // The report has to be on disk as soon as the click returns, while word of its opening may
        // come later, hence the wait of up to ten seconds.
        EXPECT_TRUE(std::filesystem::exists(m_home / "report.htm"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opener.Opened().empty(); }, 10000));
        EXPECT_EQ(opener.Opened(), std::vector<std::string>{m_home / "report.htm"});
    }

    // A desktop on which no program takes the report: the user learns where it is.
    CDesktopOpener refusing(m_home / "refusing", 4);
    m_boxes.m_boxes.clear();
    ClickItem(window, PANE_REPORTS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.m_boxes.empty(); }, 10000));
    EXPECT_EQ(m_boxes.m_boxes[0].text,
              "The file could not be opened: no program of the desktop took it. It is here:\n" +
                  (m_home / "report.htm"));
    EXPECT_EQ(m_boxes.m_boxes[0].type, MB_ICONEXCLAMATION);
}

TEST_F(FormWindow, ReportsWriteTheFormAsTheEditorShowsIt)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    CChildFrame& window = Window(document);
    ClickItem(window, PANE_EDIT);
    auto* pane = dynamic_cast<CQNPaneEdit*>(window.CurrentPane());
    ASSERT_NE(pane, nullptr);
    QTest::keyClicks(&pane->Editor(), QStringLiteral("Colour?"));
    pane->Editor().OnCommand(ID_INSERT_QUESTION);
    QTest::keyClick(&pane->Editor(), Qt::Key_Return);
    pane->Editor().OnCommand(ID_INSERT_RESPONSE);
    QTest::keyClicks(&pane->Editor(), QStringLiteral(" Red"));
    // The update pass that follows typing.
    pane->Editor().UpdateControls();

    CDesktopOpener opener(m_home / "bin");
    document.m_qnDoc.m_prefs.m_localReportLocation = m_home / "report.htm";
    ClickItem(window, PANE_REPORTS);
    EXPECT_TRUE(m_boxes.m_boxes.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opener.Opened().empty(); }, 10000));
    const std::string report = FileText(m_home / "report.htm");
    // The question's section and its response, which the stored form does not have yet.
    EXPECT_NE(report.find("<A NAME=\"Q1\">"), std::string::npos) << report;
    EXPECT_NE(report.find("Red"), std::string::npos) << report;
}

TEST_F(FormWindow, SaveAsCloseAndOpenAgain)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    document.SetModifiedFlag();
    const std::string path = m_home / "Staff.qnf";

    // The save dialog answers with the path.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no save dialog";
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Save As");
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath()) << "not the directory the program started in";
        dialog->selectFile(QString::fromStdString(m_home / "Staff"));
        // QFileDialog makes accept protected while QDialog offers it publicly. The cast gives
        // access, and the virtual call still runs the file dialog's own accept with its handling
        // of the chosen name.
        static_cast<QDialog*>(dialog)->accept();
    });
    m_frame.OnCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the extension is added";
    EXPECT_EQ(document.GetPathName(), path);
    ASSERT_FALSE(m_app.RecentFiles().Files().empty());
    EXPECT_EQ(m_app.RecentFiles().Files().front(), path);
    EXPECT_EQ(Window(document).parentWidget()->windowTitle(), "Staff.qnf");
    EXPECT_EQ(m_frame.windowTitle(), "Quorin - Staff.qnf");

    // Closing asks about unsaved changes; Cancel keeps the window.
    document.SetModifiedFlag();
    // Answer sets the reply for the boxes that follow, so it comes before the command that asks.
    m_boxes.Answer(IDCANCEL);
    m_frame.OnCommand(ID_FILE_CLOSE);
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.m_boxes[0].text, "Save changes to Staff.qnf?");
    EXPECT_EQ(m_documents.Frames().size(), 1u);
    m_boxes.Answer(IDNO);
    m_frame.OnCommand(ID_FILE_CLOSE);
    // Delivers deletions put off with deleteLater, which would otherwise wait for the event loop,
    // so that the lists are checked once the window is really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_documents.Frames().empty());
    EXPECT_TRUE(m_app.OpenDocuments().empty());

    // Opened again, and a second open only brings its window forward.
    ASSERT_TRUE(m_app.OpenDocumentFile(path));
    ASSERT_TRUE(m_app.OpenDocumentFile(path));
    EXPECT_EQ(m_documents.Frames().size(), 1u);
    EXPECT_EQ(m_app.OpenDocuments().front()->GetTitle(), "Staff.qnf");
}

TEST_F(FormWindow, AFileThatCannotBeReadIsReportedAndLeftAlone)
{
    const std::string path = m_home / "broken.qnf";
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a form";
    }
    EXPECT_FALSE(m_app.OpenDocumentFile(path));
    EXPECT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_TRUE(m_documents.Frames().empty());
    EXPECT_TRUE(m_app.OpenDocuments().empty());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "not a form");
}

TEST_F(FormWindow, LockFromTheFormMenuChangesTheIconAndTheCommand)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    // Gives the form a file and a path without going through the save dialog: OnSaveDocument
    // writes the file, and SetPathName names the document after it.
    ASSERT_TRUE(document.OnSaveDocument(m_home / "Staff.qnf"));
    document.SetPathName(m_home / "Staff.qnf");
    CChildFrame& window = Window(document);
    // The main frame's commands act on the active window, so this form must be made active before
    // ID_LOCK is updated or triggered.
    m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));
    m_frame.UpdateCommandStates();
    EXPECT_EQ(m_frame.Action(ID_LOCK)->text(), "Lock Document");

    m_frame.Action(ID_LOCK)->trigger();
    EXPECT_TRUE(document.m_qnDoc.m_bLocked);
    EXPECT_TRUE(window.property("locked").toBool());
    // There is no second UpdateCommandStates call here: triggering the action has to bring its
    // text up to date by itself.
    EXPECT_EQ(m_frame.Action(ID_LOCK)->text(), "Unlock Document");
    EXPECT_EQ(window.CurrentPane()->Index(), PANE_EDIT);

    m_boxes.Answer(IDYES);
    m_frame.Action(ID_LOCK)->trigger();
    EXPECT_FALSE(document.m_qnDoc.m_bLocked);
    EXPECT_FALSE(window.property("locked").toBool());
}

// Answers as the recorder does, and notes the pointer shape that each box met.
class CCursorNotes : public CNotifications
{
public:
    // Reads the pointer before the base class records and answers the box, while the operation
    // that asks is still under way. No override cursor is noted as the arrow.
    int Show(const std::string& text, unsigned type, unsigned helpContext) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        m_cursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        return CNotifications::Show(text, type, helpContext);
    }

    std::vector<Qt::CursorShape> m_cursors;
};

TEST_F(FormWindow, LockingShowsTheWaitCursorForTheWholeOperation)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    ASSERT_TRUE(document.OnSaveDocument(m_home / "Staff.qnf"));
    document.SetPathName(m_home / "Staff.qnf");
    CChildFrame& window = Window(document);
    m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));
    m_frame.Action(ID_LOCK)->trigger();
    ASSERT_TRUE(document.m_qnDoc.m_bLocked);
    {
        // Stores one answer, so that the next lock has a database worth asking about. The block
        // ends the record set before the form is unlocked.
        CQNDataSet records;
        ASSERT_TRUE(document.m_qnDoc.OpenQuery(&records, QUERY_APPEND));
        records.AddNew();
        records.m_e_Addr = "ann@example.org";
        records.Update();
    }
    m_boxes.Answer(IDYES);
    m_frame.Action(ID_LOCK)->trigger();
    ASSERT_FALSE(document.m_qnDoc.m_bLocked);

    // Locking a form with answers asks before it rebuilds the database, in the middle of the operation.
    CCursorNotes notes;
    // The new recorder is made only after the first lock and the unlock, so their boxes are not in
    // its list. IDOK lets the rebuild go ahead.
    notes.Answer(IDOK);
    m_frame.Action(ID_LOCK)->trigger();
    EXPECT_TRUE(document.m_qnDoc.m_bLocked);
    ASSERT_EQ(notes.m_cursors.size(), 1u);
    EXPECT_EQ(notes.m_cursors[0], Qt::WaitCursor);
    // Override cursors form a stack, so a null result means that each one set during the lock was
    // also taken off.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back when the lock is done";
}

TEST_F(FormWindow, AnAutomationClientOpensAFormAndWritesItsReport)
{
    const std::string form = m_home / "Staff.qnf";
    {
        // Written by a document of its own, outside m_app, so that the form exists only as a file
        // when the client asks for it.
        CQuorinDoc saved;
        ASSERT_TRUE(saved.OnSaveDocument(form));
    }
    CAutomationServer server(m_app);
    ASSERT_EQ(server.Register(), CAutomationServer::REGISTERED);
    server.SetReady();
    // A named connection of its own sends the calls over the session bus as another program would,
    // although client and server share this process.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "form client");
    auto call = [&](const QString& path, const char* interface, const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(CAutomationServer::SERVICE, path, interface, method);
        message.setArguments(arguments);
        // The server answers on this same thread, so a blocking call would wait for a reply that
        // only the running event loop can produce. The call is sent asynchronously, and qWaitFor
        // runs the loop for up to ten seconds.
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
        EXPECT_FALSE(pending.isError()) << method << ": " << pending.error().message().toStdString();
        return pending.reply();
    };

    const QDBusMessage created = call(CAutomationServer::PATH, "com.kestrane.Quorin", "CreateDocument", {});
    ASSERT_EQ(created.arguments().size(), 1);
    // The reply carries the object path of the new form; the later calls go to that object and not
    // to the server's own path.
    const QString path = created.arguments()[0].value<QDBusObjectPath>().path();
    EXPECT_EQ(m_app.OpenDocuments().size(), 1u);
    EXPECT_TRUE(m_documents.Frames().empty()) << "an automation form has no window";

    constexpr const char* DOCUMENT = "com.kestrane.Quorin.Document";
    const QDBusMessage opened = call(path, DOCUMENT, "Open", {QString::fromStdString(form)});
    ASSERT_EQ(opened.arguments().size(), 1);
    EXPECT_TRUE(opened.arguments()[0].toBool());
    EXPECT_EQ(m_app.OpenDocuments().front()->GetTitle(), "Staff.qnf");

    const std::string report = m_home / "report.htm";
    const QVariantList none;
    const QDBusMessage written = call(path, DOCUMENT, "RunReports",
                                      {QString::fromStdString(report), QVariant::fromValue(none),
                                       QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(3))})});
    ASSERT_EQ(written.arguments().size(), 1);
    EXPECT_EQ(written.arguments()[0].toString(), "");
    EXPECT_TRUE(std::filesystem::exists(report));

    call(path, DOCUMENT, "Release", {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_app.OpenDocuments().empty(); }, 10000));
    // Qt keeps named connections for the whole process; without this, a later connectToBus with
    // the same name would hand back the old connection.
    QDBusConnection::disconnectFromBus("form client");
}

TEST_F(FormWindow, NavigationItemsHaveIconsAHoverFrameAndTheirOwnHelp)
{
    CChildFrame& window = Window(*m_documents.NewDocument());
    CCaptionBanner& banner = window.Banner();
    EXPECT_EQ(banner.Icon(), PANE_PREVIEW);
    EXPECT_TRUE(banner.Title().endsWith(':')) << banner.Title().toStdString();
    CQNViewList& list = window.ViewList();
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(list.item(i)->icon().isNull()) << i;

    // The frame follows the mouse, goes when it leaves the list and comes back with it.
    auto centre = [&](int item) { return list.visualRect(list.model()->index(item, 0)).center(); };
    // The move is sent straight to the viewport with no button held, so the result does not depend
    // on where the real pointer is.
    auto moveTo = [&](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, list.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &move);
    };
    moveTo(centre(PANE_DATA));
    EXPECT_EQ(list.HoverItem(), PANE_DATA);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list.viewport(), &leave);
    EXPECT_EQ(list.HoverItem(), -1);
    moveTo(centre(PANE_DATA));
    EXPECT_EQ(list.HoverItem(), PANE_DATA);

    // A click below the last item switches nothing.
    CQNPane* pane = window.CurrentPane();
    const QRect last = list.visualRect(list.model()->index(PANE_REPORTS, 0));
    // Without this room, the point four pixels below the last item would lie outside the viewport,
    // and the click would prove nothing.
    ASSERT_LT(last.bottom() + 4, list.viewport()->height()) << "the list has room below its items";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 4));
    EXPECT_EQ(window.CurrentPane(), pane);

    const struct
    {
        int item;
        unsigned context;
    } help[] = {{PANE_EDIT, 0x2008A},
                {PANE_PREVIEW, 0x200D8},
                {PANE_DATA, 0x200BA},
                {PANE_SETTINGS, 0x18004},
                {PANE_REPORTS, 0x18008}};
    // Shift+F1, then a click on the item: its topic, and the click switches nothing.
    for (const auto& h : help) {
        const std::optional<QString> topic = CHelpViewer::TopicOf(h.context);
        ASSERT_TRUE(topic) << h.item;
        // Puts the help back to its contents before each item, so that a topic left from the
        // previous round cannot pass for the new one.
        m_app.Help().ShowContents();
        // Context help is started anew for each item; the click that follows is taken as the
        // question and must not reach the switching of panes.
        m_frame.OnContextHelp();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(h.item));
        EXPECT_EQ(m_app.Help().CurrentTopic().toStdString(), topic->toStdString()) << h.item;
        EXPECT_EQ(window.CurrentPane(), pane) << h.item;
    }
    // Between items the list's own help, that of the form window.
    m_frame.OnContextHelp();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(2, last.bottom() + 4));
    EXPECT_EQ(m_app.Help().CurrentTopic().toStdString(), "form_window.md");
}

TEST_F(FormWindow, SendMailsTheFormFileAsItStandsAndLeavesTheDocumentAlone)
{
    // Answers the mail dialogs in place of a user. ChooseProfile takes the first profile and so
    // needs a list that is not empty.
    class CAnswer : public CMailDialogs
    {
    public:
        std::optional<std::string> ChooseProfile(QWidget*, const std::vector<std::string>& profiles,
                                                 const std::string&) override
        {
            return profiles.front();
        }
        std::optional<std::vector<AddressEntry>> ChooseAddresses(QWidget*, const std::vector<AddressEntry>&) override
        {
            return std::nullopt;
        }
        bool ConfirmSend(QWidget*, MailDraft& draft) override
        {
            // Copied before the recipient is filled in, so m_shown holds the draft as the program
            // proposed it. The change to draft itself goes back to the caller through the
            // reference and ends up in the mail.
            m_shown = draft;
            draft.recipient = "ann@example.org";
            return m_bSend;
        }
        MailDraft m_shown;
        bool m_bSend = true;
    } answer;
    // The installed pointer is kept because answer is a local object and must not stay installed
    // after the function ends. Only checks that continue after a failure stand between here and
    // the restoring; an ASSERT there could skip it.
    CMailDialogs* installed = GetMailDialogs();
    SetMailDialogs(&answer);
    m_app.m_defaultPrefs.m_mail.m_mail.m_mailSystem = "Simple Mapi32";

    CQuorinDoc& document = *m_documents.NewDocument();
    document.SetModifiedFlag();
    const std::filesystem::path outbox = m_home.Path() / "data/quorin/mail/outbox/new";
    // The outbox may not exist until a mail is written, and iterating a missing directory would
    // throw; its absence counts as nothing sent.
    auto sent = [&] {
        std::vector<std::string> files;
        if (std::filesystem::exists(outbox))
            for (const auto& entry : std::filesystem::directory_iterator(outbox))
                files.push_back(entry.path());
        return files;
    };

    // The cancelled send comes first. It must leave the outbox empty, yet m_shown is filled, since
    // ConfirmSend copies the draft before it returns false.
    answer.m_bSend = false;
    m_frame.OnCommand(ID_FILE_SEND_MAIL);
    EXPECT_TRUE(sent().empty()) << "cancelled";
    for (const auto& box : m_boxes.m_boxes)
        ADD_FAILURE() << box.text;
    EXPECT_EQ(answer.m_shown.subject, "Untitled");
    EXPECT_EQ(answer.m_shown.attachmentNames, std::vector<std::string>{"Untitled.qnf"});

    answer.m_bSend = true;
    m_frame.OnCommand(ID_FILE_SEND_MAIL);
    SetMailDialogs(installed);
    // The front() in the message is evaluated only when the check fails, that is, when there is at
    // least one box.
    EXPECT_TRUE(m_boxes.m_boxes.empty()) << m_boxes.m_boxes.front().text;
    const std::vector<std::string> files = sent();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    const std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(mail.find("ann@example.org"), std::string::npos);
    EXPECT_NE(mail.find("Untitled.qnf"), std::string::npos);
    EXPECT_TRUE(document.IsModified()) << "the mailed copy saves nothing";
    EXPECT_EQ(document.GetPathName(), "");
}

} // namespace
