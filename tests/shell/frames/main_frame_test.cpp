/*
 * Drives a real application object and its main frame through menu actions, key presses, drops and
 * modal dialogs, then checks titles, action states, opened paths and help topics. The fixture puts
 * fake documents behind the application, so most tests read what was asked of them from counters
 * and lists. A few tests use a real CQuorinDoc where the settings, Quick Add or a report need one.
 * A modal dialog blocks the call that opens it, so those tests queue a zero-delay timer first and
 * inspect and close the dialog from its callback. Settings are kept under a temporary home.
 */
#include "shell/frames/main_frame.h"

#include "engine/document/quorin_doc.h"
#include "shell/app/document_manager.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/command_target.h"
#include "shell/settings/prefs_sheet.h"
#include "tests/support/file_bytes.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// A form window as far as the main frame sees it: it handles Lock and nothing else.
class CFakeFormWindow : public QWidget, public CCommandTarget
{
public:
    // Returning false for other ids tells the frame that the command is not handled here. The menu
    // test relies on this when it expects Save to be disabled.
    bool OnCommand(int id) override
    {
        if (id != ID_LOCK)
            return false;
        m_bLocked = !m_bLocked;
        return true;
    }
    // Sets the text and nothing else in the state. The menu test expects the action to be enabled
    // as well, so answering true has to be enough for that.
    bool OnUpdateCommand(int id, CCommandState& state) override
    {
        if (id != ID_LOCK)
            return false;
        // The text names what the next trigger will do, not the present state: a locked form
        // offers "Unlock Document".
        state.m_text = m_bLocked ? "Unlock Document" : "Lock Document";
        return true;
    }
    bool m_bLocked = false;
};

// Records what the application asks of the documents.
class CFakeDocuments : public CDocumentManager
{
public:
    CQuorinDoc* NewDocument() override
    {
        ++m_newCount;
        return Document();
    }
    // The path is recorded before the suffix is looked at, so refused files show up in m_opened
    // too. A name without ".qnf", such as "/f/gone.txt", stands for a file that cannot be opened.
    CQuorinDoc* OpenDocument(const std::string& path) override
    {
        m_opened.push_back(path);
        return path.ends_with(".qnf") ? Document() : nullptr;
    }
    QObject* CreateAutomationDocument() override { return nullptr; }
    bool SaveAllModified() override { return m_bSave; }
    void TextSizeChanged() override { ++m_textSizeChanges; }
    std::string DescribeDocument(const CQuorinDoc&) override { return "Name='x'\n"; }

    // The application only keeps the pointer; nothing is reached through it.
    CQuorinDoc* Document() { return reinterpret_cast<CQuorinDoc*>(&m_document); }

    int m_newCount = 0;
    int m_textSizeChanges = 0;
    // The answer to the question asked on exit; false plays the user cancelling.
    bool m_bSave = true;
    std::vector<std::string> m_opened;

private:
    // Gives Document() an address that is not null; its value plays no part.
    int m_document = 0;
};

class MainFrame : public ::testing::Test
{
protected:
    MainFrame()
    {
        // QSettings::setPath affects settings objects created after the call, so it has to run
        // before a test loads or saves anything.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
    }

    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* menu : m_frame.menuBar()->actions())
            titles << menu->text();
        return titles;
    }
    // Looks the menu up by its text, ampersand included, among the menus now in the bar. The bar
    // changes with the active window, so the result is null for a menu that does not belong to the
    // current set.
    QMenu* TopMenu(const QString& title) const
    {
        for (QAction* menu : m_frame.menuBar()->actions())
            if (menu->text() == title)
                return menu->menu();
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse. The application therefore goes
    // before the documents it points to, and the temporary home outlasts them all.
    CTempHome m_home;
    CNotifications m_boxes;
    CFakeDocuments m_documents;
    CQuorinApp m_app;
    // This initialiser runs before the constructor body, so the frame already exists when the
    // document manager is set.
    CMainFrame& m_frame = m_app.CreateMainFrame();
};

// Checks the rules the command table must keep: unique ids, a text and a prompt for each command,
// and a help topic that exists as a resource. The help context is the id plus 0x10000, so an id of
// 100 would give 0x10064.
TEST(Commands, EveryCommandHasItsTextsAndAHelpTopic)
{
    std::set<int> ids;
    for (const Command& command : Commands()) {
        EXPECT_TRUE(ids.insert(command.id).second) << command.id << " twice";
        EXPECT_STRNE(command.text, "") << command.id;
        EXPECT_STRNE(command.prompt, "") << command.id;
        EXPECT_EQ(command.HelpContext(), 0x10000u + command.id);
        const auto topic = CHelpViewer::TopicOf(command.HelpContext());
        // An assertion rather than an expectation, because the next line dereferences the topic.
        ASSERT_TRUE(topic) << command.text << " has no help topic";
        EXPECT_TRUE(QFile::exists(":/help/" + *topic)) << topic->toStdString();
    }
    for (auto menu : {NoDocumentMenu(), FormMenu()}) {
        for (const MenuRow& row : menu) {
            // Rows of other kinds are passed over; an item row must lead to a command in the
            // table.
            if (row.kind == MenuRowKind::ITEM) {
                EXPECT_NE(FindCommand(row.id), nullptr) << row.id;
            }
        }
    }
}

TEST_F(MainFrame, ShowsTheFormMenuWhileAFormWindowIsActive)
{
    // The menus shown without a document; the end of the test compares with the same list to prove
    // that closing the window restores them.
    const QStringList noDocument = {"&File", "&Edit", "&View", "&Help"};
    EXPECT_EQ(MenuTitles(), noDocument);

    m_frame.show();
    auto* form = new CFakeFormWindow;
    QMdiSubWindow* window = m_frame.MdiArea()->addSubWindow(form);
    window->setWindowTitle("Staff");
    window->show();
    m_frame.MdiArea()->setActiveSubWindow(window);
    EXPECT_EQ(MenuTitles(), (QStringList{"&File", "&Edit", "&View", "F&orm", "&Window", "&Help"}));
    EXPECT_EQ(m_frame.windowTitle(), "Quorin - Staff");

    // The form window's own commands go to it, with its texts.
    QAction* lock = m_frame.Action(ID_LOCK);
    // The state is brought up to date by hand here. After the trigger below no such call is made,
    // so triggering a command must itself refresh the texts.
    m_frame.UpdateCommandStates();
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_EQ(lock->text(), "Lock Document");
    lock->trigger();
    EXPECT_TRUE(form->m_bLocked);
    EXPECT_EQ(lock->text(), "Unlock Document");
    EXPECT_FALSE(m_frame.Action(ID_FILE_SAVE)->isEnabled()) << "no one handles it";

    // The Window menu lists the windows, the active one checked.
    QMenu* windowMenu = TopMenu("&Window");
    // The menu is not popped up in this test, so the signal that Qt sends just before showing one
    // is emitted by hand.
    emit windowMenu->aboutToShow();
    const QList<QAction*> items = windowMenu->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.back()->text(), "&1 Staff");
    EXPECT_TRUE(items.back()->isChecked());

    // Deleting the subwindow deletes the form inside it, so form must not be used from here on.
    // Processing events lets the frame catch up before the menus are compared.
    delete window;
    QApplication::processEvents();
    EXPECT_EQ(MenuTitles(), noDocument);
    EXPECT_EQ(lock->text(), "Lock") << "the window's text goes with it";
    EXPECT_EQ(m_frame.windowTitle(), "Quorin");
}

TEST_F(MainFrame, MenusFollowTheTableInOrder)
{
    // The short menu's File menu, as the table gives it, with the recent files in their place.
    m_app.RecentFiles().Add("/forms/old.qnf");
    // Added last, so it is listed first, as "&1".
    m_app.RecentFiles().Add("/forms/new.qnf");
    QMenu* file = TopMenu("&File");
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* action : file->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"&New", "&Open...", "-", "Publish FTP Directory", "-", "P&rint Setup...", "-",
                                  "&1 /forms/new.qnf", "&2 /forms/old.qnf", "-", "E&xit"}));
    EXPECT_EQ(m_frame.Action(ID_FILE_NEW)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(m_frame.Action(ID_FILE_NEW)->statusTip(), "Create a new form");
    EXPECT_TRUE(m_frame.Action(ID_FILE_PRINT_SETUP)->isEnabled()) << "print setup needs no form";
    QString setup;
    // Queued before the trigger, which does not return until the dialog closes. The callback runs
    // in the dialog's own event loop, so the title is filled in by the time it is compared.
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            setup = dialog->windowTitle();
            dialog->close();
        }
    });
    m_frame.Action(ID_FILE_PRINT_SETUP)->trigger();
    EXPECT_EQ(setup, "Print Setup");

    // A recent file opens through the documents.
    file->actions()[7]->trigger();
    // Entry 7 of the list above is "&1 /forms/new.qnf": New, Open, Publish, Print Setup and three
    // separators take 0 to 6.
    EXPECT_EQ(m_documents.m_opened, (std::vector<std::string>{"/forms/new.qnf"}));

    QMenu* help = TopMenu("&Help");
    texts.clear();
    for (QAction* action : help->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"&Help Topics", "Help for Current Window", "Context Sensitive Help", "-",
                                  "Kestrane on the Web", "-", "&About Quorin..."}));
}

TEST_F(MainFrame, TextSizeChecksItsItemAndTellsTheDocuments)
{
    // The number in the id's name is not the zoom: ID_TEXT_SIZE_150 gives a zoom of 125. In each
    // row the font height is twice the zoom, here 250.
    const struct
    {
        int id;
        int zoom;
        int height;
    } cases[] = {
        {ID_TEXT_SIZE_50, 75, 150},
        {ID_TEXT_SIZE_150, 125, 250},
        {ID_TEXT_SIZE_200, 150, 300},
        {ID_TEXT_SIZE_100, 100, 200},
    };
    for (const auto& c : cases) {
        m_frame.OnCommand(c.id);
        EXPECT_EQ(m_app.m_zoom, c.zoom);
        EXPECT_EQ(m_app.m_fontHeight, c.height);
        // Walks the ids as a range, so the text size ids must stay consecutive, with 50 first and
        // 200 last. Exactly the chosen one may be checked.
        for (int id = ID_TEXT_SIZE_50; id <= ID_TEXT_SIZE_200; ++id)
            EXPECT_EQ(m_frame.Action(id)->isChecked(), id == c.id) << c.id << " " << id;
    }
    // One notice for each of the four commands above.
    EXPECT_EQ(m_documents.m_textSizeChanges, 4);
}

TEST_F(MainFrame, RecentFilesKeepTheLastFourOpened)
{
    // After the fifth path the list is e, d, c, b and a has dropped out. Opening b again moves it
    // to the front instead of adding it twice, which gives b, e, d, c.
    for (const char* path : {"/f/a.qnf", "/f/b.qnf", "/f/c.qnf", "/f/d.qnf", "/f/e.qnf", "/f/b.qnf"})
        EXPECT_TRUE(m_app.OpenDocumentFile(path));
    EXPECT_EQ(m_app.RecentFiles().Files(), (std::vector<std::string>{"/f/b.qnf", "/f/e.qnf", "/f/d.qnf", "/f/c.qnf"}));

    // One that cannot be opened leaves the list.
    m_app.RecentFiles().Add("/f/gone.txt");
    // The path was just put at the front by hand. The fake documents refuse it, and the failed
    // opening must take it off again, so b leads once more.
    EXPECT_FALSE(m_app.OpenDocumentFile("/f/gone.txt"));
    EXPECT_EQ(m_app.RecentFiles().Files().front(), "/f/b.qnf");

    // Kept with the settings.
    ASSERT_TRUE(m_app.SaveSettings());
    // A second application object starts with no share in the first one's list, so equal lists
    // show that saving and loading both carried it.
    CQuorinApp next;
    next.LoadSettings();
    EXPECT_EQ(next.RecentFiles().Files(), m_app.RecentFiles().Files());
}

TEST_F(MainFrame, DroppedFilesAreOpened)
{
    // Both events hold just a pointer to this data, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/forms/one.qnf"), QUrl::fromLocalFile("/forms/two.qnf")});
    m_frame.show();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_frame, &enter);
    // The events are sent directly, so the test keeps the order itself: a window that refused the
    // enter event would get no drop from the platform.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&m_frame, &drop);
    EXPECT_EQ(m_documents.m_opened, (std::vector<std::string>{"/forms/one.qnf", "/forms/two.qnf"}));
}

TEST_F(MainFrame, ExitAsksTheDocumentsFirst)
{
    m_frame.show();
    // With saving refused, Exit must leave the frame open; the second trigger, with saving
    // allowed, closes it.
    m_documents.m_bSave = false;
    m_frame.Action(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(m_frame.isVisible()) << "cancelled";

    m_documents.m_bSave = true;
    m_frame.Action(ID_APP_EXIT)->trigger();
    EXPECT_FALSE(m_frame.isVisible());
}

TEST_F(MainFrame, OneMonitorRaisedTheSecondTime)
{
    int made = 0;
    // Counts how many monitors are built, which tells raising the old one apart from making
    // another.
    m_app.SetMonitorFactory([&made] {
        ++made;
        return new QWidget;
    });
    m_frame.show();
    // Refreshes the action after the factory is set, so the assertion sees its current state.
    m_frame.UpdateCommandStates();
    ASSERT_TRUE(m_frame.Action(ID_MAIL_AND_PROCESSING)->isEnabled());
    m_frame.Action(ID_MAIL_AND_PROCESSING)->trigger();
    ASSERT_TRUE(m_app.m_pPollFrame);
    EXPECT_EQ(m_app.m_pPollFrame->windowTitle(), "Mail And Processing");
    EXPECT_EQ(m_app.m_pPollFrame->geometry(), QRect(0, 0, 500, 500));

    // Another window is made active and the monitor is minimised, so the second command has to
    // restore it as well as activate it.
    QMdiSubWindow* other = m_frame.MdiArea()->addSubWindow(new QWidget);
    other->show();
    m_frame.MdiArea()->setActiveSubWindow(other);
    m_app.m_pPollFrame->showMinimized();
    m_frame.Action(ID_MAIL_AND_PROCESSING)->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(m_frame.MdiArea()->activeSubWindow(), m_app.m_pPollFrame);
    EXPECT_FALSE(m_app.m_pPollFrame->isMinimized());

    // Closed, it is made anew.
    m_app.m_pPollFrame->close();
    QApplication::processEvents();
    // Closing schedules the deletion, and processEvents leaves such deferred deletes in the queue
    // at this level. They are sent explicitly so that the monitor is really gone and m_pPollFrame
    // is cleared.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_app.m_pPollFrame);
    m_frame.Action(ID_MAIL_AND_PROCESSING)->trigger();
    EXPECT_EQ(made, 2);
}

TEST_F(MainFrame, F1ShowsTheHelpOfTheHighlightedCommandOrTheFocusedWindow)
{
    m_frame.show();
    // Keyboard focus belongs to the active window, and the help lookup below depends on the focus.
    QApplication::setActiveWindow(&m_frame);

    // The File menu open with "Publish FTP Directory" highlighted.
    QMenu* file = TopMenu("&File");
    file->popup(QPoint(0, 0));
    // Highlighting the item, without triggering it, is enough to put its prompt in the status bar.
    file->setActiveAction(m_frame.Action(ID_PUBLISH_FTP_DIRECTORY));
    EXPECT_EQ(m_frame.statusBar()->currentMessage(), "Upload the report folder to the web server");
    QTest::keyClick(file, Qt::Key_F1);
    EXPECT_EQ(m_app.Help().CurrentTopic().toStdString(), "publish_ftp.md");
    // F1 also closes the open menu.
    EXPECT_FALSE(file->isVisible());

    // The focus in a window with a help id of its own.
    auto* about = new QWidget;
    // The id is set on the container while the focus goes to the line edit inside it, which has
    // none. The lookup must therefore climb from the focused widget to its parents.
    SetHelpId(*about, 100);
    auto* field = new QLineEdit(about);
    QMdiSubWindow* window = m_frame.MdiArea()->addSubWindow(about);
    window->show();
    m_frame.activateWindow();
    field->setFocus();
    m_frame.OnHelp();
    EXPECT_EQ(m_app.Help().CurrentTopic().toStdString(), "about.md");

    // Elsewhere, the main window's topic.
    EXPECT_EQ(WindowHelpContext(&m_frame), 0x20080u);
    EXPECT_EQ(CHelpViewer::TopicOf(0x20080), "main_window.md");

    // In a modal dialog, where the main window's key does not reach, the dialog's own topic.
    QString topic;
    // If no dialog appears the callback returns with topic still empty, and the last check of the
    // test fails.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
        // Starts from the main viewer's topic and replaces it if a viewer owned by the dialog is
        // found, so a failure shows which topic opened in the main viewer instead.
        topic = m_app.Help().CurrentTopic();
        for (QWidget* viewer : QApplication::topLevelWidgets())
            if (viewer->objectName() == "help" && viewer->parentWidget() == dialog)
                topic = static_cast<CHelpViewer*>(viewer)->CurrentTopic();
        dialog->close();
    });
    CQuorinDoc form;
    // Runs the dialog modally, so topic has been filled in when it returns.
    m_app.QuickAdd(form);
    EXPECT_EQ(topic.toStdString(), "quick_add.md");
}

TEST_F(MainFrame, OpensLargeEnoughForAFormAndTheMonitorSideBySide)
{
    const QSize available = m_frame.screen()->availableSize();
    // The wanted size is 120 average characters by 40 lines, capped by the screen. With characters
    // 8 pixels wide that is 960; on a screen 800 wide the cap gives 800, and together with the
    // upper bound below the width must then be exactly 800.
    EXPECT_GE(m_frame.width(), std::min(available.width(), m_frame.fontMetrics().averageCharWidth() * 120));
    EXPECT_GE(m_frame.height(), std::min(available.height(), m_frame.fontMetrics().height() * 40));
    EXPECT_LE(m_frame.width(), available.width());
    EXPECT_LE(m_frame.height(), available.height());
}

} // namespace

namespace {

TEST_F(MainFrame, DefaultSettingsOpensTheSheetOnTheDefaults)
{
    m_frame.show();
    m_frame.UpdateCommandStates();
    ASSERT_TRUE(m_frame.Action(ID_DEFAULT_SETTINGS)->isEnabled());
    // This form is not handed to the sheet. Its modified flag at the end shows that accepting new
    // defaults reaches a form that merely exists.
    CQuorinDoc document;
    QString title;
    int pages = 0;
    QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<CPrefsSheet*>(QApplication::activeModalWidget());
        // Closing all windows ends whatever dialog did open; otherwise the trigger below would not
        // return and the test would hang.
        if (!sheet) {
            ADD_FAILURE() << "the sheet is not open";
            QApplication::closeAllWindows();
            return;
        }
        // Title and page count are copied out before the click, because the click ends the sheet.
        title = sheet->windowTitle();
        pages = sheet->PageCount();
        // The first page is the mail page: a defaults sheet has no form page.
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    m_frame.Action(ID_DEFAULT_SETTINGS)->trigger();
    EXPECT_TRUE(title.endsWith("Application Default Settings")) << title.toStdString();
    // One page for each of the six section topics that the F1 test below lists.
    EXPECT_EQ(pages, 6);
    EXPECT_TRUE(document.IsModified()) << "new defaults reach every open form";
}

// The topic that F1 on the widget opens: in a modal dialog the viewer is a new one of the dialog's own.
std::string TopicOfF1(CQuorinApp& app, QWidget* widget)
{
    QWidget* dialog = widget->window();
    // Viewers opened by earlier presses can still be children of the dialog, so the present ones
    // are noted first and the topic is read from one that was not there before.
    const QList<CHelpViewer*> before = dialog->findChildren<CHelpViewer*>(Qt::FindDirectChildrenOnly);
    QTest::keyClick(widget, Qt::Key_F1);
    for (CHelpViewer* viewer : dialog->findChildren<CHelpViewer*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(viewer))
            return viewer->CurrentTopic().toStdString();
    // This text equals no topic name, so the caller's comparison fails and its message tells where
    // the help went.
    return "(none in the dialog; main viewer: " + app.Help().CurrentTopic().toStdString() + ")";
}

TEST_F(MainFrame, F1AnywhereInTheSettingsSheetOpensThePageShown)
{
    m_frame.show();
    QApplication::setActiveWindow(&m_frame);
    const std::vector<std::string> sectionTopics = {"settings_mail.md",      "settings_web.md",
                                                    "settings_api.md",       "settings_outgoing.md",
                                                    "settings_reminders.md", "settings_verification.md"};
    // A document's sheet has the form page in front, which shifts the rest by one:
    // settings_mail.md is page 0 of the defaults but page 1 here.
    std::vector<std::string> documentTopics = sectionTopics;
    documentTopics.insert(documentTopics.begin(), "settings_form.md");

    CQuorinDoc document;
    // Each open function blocks until its sheet is closed, so the checks have to be queued before
    // it is called.
    const struct
    {
        const char* sheet;
        std::function<void()> open;
        std::vector<std::string> topics;
    } sheets[] = {
        {"defaults", [&] { m_frame.Action(ID_DEFAULT_SETTINGS)->trigger(); }, sectionTopics},
        {"document", [&] { m_app.EditSettings(&document, 0); }, documentTopics},
    };
    for (const auto& sheet : sheets) {
        std::vector<std::string> failures;
        // Failures are collected as text instead of stopping at the first, so one run reports each
        // page and widget that is wrong.
        QTimer::singleShot(0, [&] {
            auto* shown = dynamic_cast<CPrefsSheet*>(QApplication::activeModalWidget());
            if (!shown) {
                failures.push_back("the sheet is not open");
                return;
            }
            auto* tabs = shown->findChild<QTabWidget*>();
            QTabBar* bar = tabs->tabBar();
            // As it opens, the focus is where the sheet put it.
            QWidget* first = shown->focusWidget() ? shown->focusWidget() : shown;
            // Pressed before a tab is clicked, so this covers the focus the sheet chose for itself
            // on page 0.
            if (const std::string topic = TopicOfF1(m_app, first); topic != sheet.topics[0])
                failures.push_back("on opening: " + topic);
            for (int page = 0; page < bar->count(); ++page) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
                // Without this check a tab that failed to open would be reported as many wrong
                // topics.
                if (tabs->currentIndex() != page) {
                    failures.push_back("tab " + std::to_string(page) + " did not open");
                    continue;
                }
                // Widgets that are not part of a particular page: the tab bar, the sheet's
                // buttons, and whatever has the focus after the click. From each of them F1 must
                // still give the topic of the page shown.
                std::vector<QWidget*> outside = {bar};
                for (QPushButton* button : shown->findChildren<QPushButton*>())
                    if (button->objectName() == "1" || button->objectName() == "2" || button->objectName() == "9")
                        outside.push_back(button);
                if (shown->focusWidget())
                    outside.push_back(shown->focusWidget());
                for (QWidget* widget : outside) {
                    widget->setFocus();
                    const std::string topic = TopicOfF1(m_app, widget);
                    // The page number indexes the topics directly, so the list needs an entry for
                    // each tab in tab order.
                    if (topic != sheet.topics[static_cast<std::size_t>(page)])
                        failures.push_back("page " + std::to_string(page) + ", " + widget->metaObject()->className() +
                                           " '" + widget->objectName().toStdString() + "': " + topic);
                }
            }
            // Closes the sheet without accepting it and lets sheet.open() return.
            shown->reject();
        });
        sheet.open();
        EXPECT_EQ(failures, std::vector<std::string>{}) << sheet.sheet;
    }
}

TEST_F(MainFrame, TheReportOfASavedFormIsWrittenThroughTheApplication)
{
    CQuorinDoc document;
    const std::string form = m_home / "Staff.qnf";
    // The form is saved and given its path before the report is run.
    ASSERT_TRUE(document.OnSaveDocument(form));
    document.SetPathName(form);
    const std::string report = m_home / "staff report.htm";
    // An empty string means that the report was written without an error.
    EXPECT_EQ(document.RunReports(report, {}, {}), "");
    std::string text = FileText(report);
    // Lower case makes the search find the tag however it is written. The parameter is an unsigned
    // char because tolower is undefined for negative values, which bytes above 127 can be in a
    // plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(text.find("<html>"), std::string::npos) << text.substr(0, 200);
}

} // namespace
