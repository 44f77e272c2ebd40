/*
 * Drives the Data pane through the complete main window with mouse clicks, keys and menu commands.
 * A test adds rows through the fixture, opens the saved form in the application, clicks its way to
 * the pane, and compares the grid, the counter, the status bar and the stored rows. Modal dialogs
 * block the call that opens them, so their answers are queued beforehand, either as a zero-delay
 * timer that fires in the dialog's own event loop or as a prepared reply of the notification
 * recorder.
 */
#include "foundation/ui/table_combo_box.h"
#include "platform/desktop/message_box.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "shell/frames/navigation.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_view.h"
#include "shell/views/qn_pane_db.h"
#include "tests/shell/views/db_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <fstream>

namespace {

// The Data pane as the program shows it: in a form window of the main window, reached from the navigation list
// and driven from the menus.
class DataPaneInWindow : public ::testing::Test
{
protected:
    DataPaneInWindow()
    {
        // Native user-scope settings opened from here on live under the temporary home, away from
        // those of the person running the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_data.m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
        m_frame.show();
    }

    // Made before the application, so that its document is none of the application's open forms.
    CDataPaneFixture m_data;
    // The order of these three counts: the documents object and the main frame are both made from
    // m_app, and members are destroyed in reverse, so m_app outlives m_documents.
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame = m_app.CreateMainFrame();

    // Clicks Data in the window's navigation list; the pane shown then, if it is the Data pane.
    static CQNPaneDB* ShowDataPane(CChildFrame& window)
    {
        CQNViewList& list = window.ViewList();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(PANE_DATA, 0)).center());
        // Null when some other pane is showing, so callers check the result before using it.
        return dynamic_cast<CQNPaneDB*>(window.CurrentPane());
    }
};

TEST_F(DataPaneInWindow, TheNavigationOpensItAndTheMenusReachTheGrid)
{
    m_data.AddRecipient("ann@example.com");
    // Becomes row 1, below Ann in row 0. The deletion further down picks it by that row number.
    const long zoe = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    ASSERT_TRUE(m_app.OpenDocumentFile(m_data.m_home / "Survey.qnf"));
    ASSERT_EQ(m_documents.Frames().size(), 1u);
    CChildFrame& window = *m_documents.Frames().front();
    // The form window sits inside an MDI subwindow, and it is the subwindow that the MDI area can
    // activate.
    m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));

    CQNPaneDB* pane = ShowDataPane(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Title(), "Database Browsing");
    EXPECT_EQ(pane->Description(), "View form data");
    EXPECT_EQ(pane->PaneView(), &pane->Grid());
    EXPECT_TRUE(m_data.m_boxes.m_boxes.empty());

    // Pointing at a column title names the column in the window's status bar.
    QHeaderView& header = *pane->Grid().horizontalHeader();
    const int address = pane->Model().ColumnOfField("e_Addr");
    pane->Grid().scrollTo(pane->Model().index(0, address));
    // The column is scrolled into view first, as the pointer position is worked out from where the
    // section lies in the header's viewport.
    QTest::mouseMove(header.viewport(), QPoint(header.sectionViewportPosition(address) + 5, header.height() * 3 / 4));
    EXPECT_EQ(window.StatusBar().Current().m_step, "Email Address");

    // The text size of the View menu reaches the grid.
    m_app.OnTextSize(ID_TEXT_SIZE_150);
    EXPECT_EQ(pane->Grid().Zoom(), m_app.m_zoom);
    m_app.OnTextSize(ID_TEXT_SIZE_100);
    EXPECT_EQ(pane->Grid().Zoom(), 100);

    // "Delete Record(s)" of the Edit menu deletes the grid's current record after asking.
    pane->Grid().setCurrentIndex(pane->Model().index(1, GRID_ADDRESS));
    // The command states are brought up to date after the current cell is set. A disabled action
    // ignores trigger(), so the assertion keeps a greyed command from looking like a failed
    // deletion.
    m_frame.UpdateCommandStates();
    ASSERT_TRUE(m_frame.Action(ID_DELETE_RECORDS)->isEnabled());
    // Prepared before the trigger, because the question is asked while trigger() is still running.
    m_data.m_boxes.Answer(IDYES);
    m_frame.Action(ID_DELETE_RECORDS)->trigger();
    EXPECT_TRUE(m_data.Stored(zoe, "e_Id").IsNull());
    EXPECT_EQ(pane->Model().rowCount(), 1);

    // Another pane replaces it, and its record sets go with it.
    CQNViewList& list = window.ViewList();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(PANE_PREVIEW, 0)).center());
    EXPECT_EQ(window.CurrentPane()->Index(), PANE_PREVIEW);
}

// Shows each box as the program does, a real modal box over the main window, and presses its OK.
class CRealBoxes : public CNotifications
{
public:
    explicit CRealBoxes(QWidget& parent) : m_parent(parent) {}

    // The base call records the box so the test can count and read it, and its result is dropped;
    // the value returned is that of the real box.
    int Show(const std::string& text, unsigned type, unsigned helpContext) override
    {
        CNotifications::Show(text, type, helpContext);
        // Queued before the box opens, since ShowMessageBox does not return until the box is
        // closed. The timer fires inside the box's event loop and finds it as the active modal
        // widget.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        return ShowMessageBox(&m_parent, {text, "Quorin", type, helpContext}, {});
    }

private:
    QWidget& m_parent;
};

TEST_F(DataPaneInWindow, ARefusedValueKeepsTheOperatorInTheWindowOnTheCell)
{
    m_data.AddRecipient("ann@example.com");
    ASSERT_TRUE(m_app.OpenDocumentFile(m_data.m_home / "Survey.qnf"));
    CChildFrame& window = *m_documents.Frames().front();
    // Keyboard focus is only reported for an active window, and the test looks up both the cell
    // editor and the final focus through focusWidget().
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    CQNPaneDB* pane = ShowDataPane(window);
    ASSERT_NE(pane, nullptr);
    // A second form window, opened after the first.
    m_documents.NewDocument();
    // With a second form open there is another subwindow that could wrongly come to the front when
    // the box closes. The first is made active again, and the check after the box expects it still
    // to be.
    auto* mine = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    m_frame.MdiArea()->setActiveSubWindow(mine);

    CQNDBView& grid = pane->Grid();
    const QModelIndex cell = pane->Model().index(0, pane->Model().ColumnOfField("e_User"));
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    // F2 opens the cell's editor, which takes the focus; that is how the next line gets hold of
    // it.
    QTest::keyClick(grid.viewport(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    CRealBoxes boxes(m_frame);
    editor->selectAll();
    // The text is 21 characters long (10 + 1 + 10), one more than the 20 the column accepts.
    QTest::keyClicks(editor, QStringLiteral("twenty-one characters"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    // Exactly one box: a second would mean the refused value was submitted again, for instance
    // when the editor lost the focus to the first box. The assertion also guards the index below.
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_NE(boxes.m_boxes[0].text.find("holds at most 20 characters"), std::string::npos);
    EXPECT_EQ(m_frame.MdiArea()->activeSubWindow(), mine);
    EXPECT_EQ(grid.currentIndex(), cell);
    // The window manager gives the main window back when the box has gone.
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    QWidget* focus = QApplication::focusWidget();
    // Either widget will do, as keys reach the grid through both. On failure the message names the
    // class that has the focus instead.
    EXPECT_TRUE(focus == &grid || focus == grid.viewport()) << (focus ? focus->metaObject()->className() : "none");
}

TEST_F(DataPaneInWindow, F3FindsTheTextLastLookedForAgain)
{
    m_data.AddRecipient("ann@example.com");
    m_data.AddRecipient("bob@example.com");
    ASSERT_TRUE(m_app.OpenDocumentFile(m_data.m_home / "Survey.qnf"));
    CChildFrame& window = *m_documents.Frames().front();
    m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window.parentWidget()));
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    CQNPaneDB* pane = ShowDataPane(window);
    ASSERT_NE(pane, nullptr);
    CQNDBView& grid = pane->Grid();
    const int address = pane->Model().ColumnOfField("e_Addr");
    m_frame.UpdateCommandStates();
    // Checks the shortcut shown on the menu command, apart from the key presses below that are
    // sent to the grid.
    EXPECT_EQ(m_frame.Action(ID_EDIT_FIND_NEXT)->shortcut(), QKeySequence(Qt::Key_F3));

    // Nothing looked for yet: F3 asks what to find.
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    auto* find = grid.findChild<QLineEdit*>(QStringLiteral("find"));
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    QTest::keyClicks(find, QStringLiteral("example.com"));
    QTest::mouseClick(grid.findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(0, address));
    // Hidden and not destroyed, so the pointer stays good for the visibility check after the next
    // F3.
    find->window()->hide();

    // Then F3 in the grid goes on from the current cell, without the box.
    grid.setFocus();
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(1, address));
    EXPECT_FALSE(find->isVisible());
    // Row 1 holds the last match. Another search stays there and reports in the status bar; it
    // does not wrap round to row 0.
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(1, address));
    EXPECT_EQ(window.StatusBar().Current().m_step, "The text was not found.");
}

// The window's Data pane opened from its navigation list, with the first record selected.
class DataPaneWithRows : public DataPaneInWindow
{
protected:
    // Must run before the other helpers, which use the window and pane it stores. It returns a
    // reference, so it can't use ASSERT; a missing pane is reported by the EXPECT.
    CQNPaneDB& Open()
    {
        EXPECT_TRUE(m_app.OpenDocumentFile(m_data.m_home / "Survey.qnf"));
        m_window = m_documents.Frames().front();
        m_frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(m_window->parentWidget()));
        m_pane = ShowDataPane(*m_window);
        EXPECT_NE(m_pane, nullptr);
        return *m_pane;
    }
    // "Text File..." of the Form menu with a file of the addresses, the file dialog answered.
    void ImportTextFile(const std::vector<std::string>& addresses)
    {
        const std::string path = m_data.m_home / "addresses.txt";
        {
            // The inner block closes the file, and so flushes it, before the dialog picks it.
            // Binary mode keeps the CR LF ends as written on every platform.
            std::ofstream file(path, std::ios::binary);
            for (const std::string& address : addresses)
                file << address << "\r\n";
        }
        // The lambda holds path by reference, which works because the dialog runs and is answered
        // inside OnCommand, before this function returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            dialog->selectFile(QString::fromStdString(path));
            // accept() is protected in QFileDialog but public in QDialog, hence the call through
            // the base class.
            static_cast<QDialog*>(dialog)->accept();
        });
        m_window->OnCommand(ID_IMPORT_TEXT_FILE);
    }
    // Gives distinct addresses numbered from 1000, so Users(3000) runs from user1000 to user3999.
    static std::vector<std::string> Users(int count, const char* domain = "example.com")
    {
        std::vector<std::string> addresses;
        for (int i = 0; i < count; ++i)
            addresses.push_back("user" + std::to_string(1000 + i) + "@" + domain);
        return addresses;
    }
    void ClickCell(int row, int column)
    {
        CQNDBView& grid = m_pane->Grid();
        // A cell out of sight has no place in the viewport to click, so it is scrolled into view
        // first.
        grid.scrollTo(m_pane->Model().index(row, column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(m_pane->Model().index(row, column)).center());
    }
    std::string Counter() const { return m_pane->RecordCounter().text().toStdString(); }
    // The grid's highlighted cell is the current one, it is in sight, and the counter and the record views
    // show its record.
    void ExpectGridShows(int row, const std::string& why)
    {
        CQNDBView& grid = m_pane->Grid();
        ASSERT_TRUE(grid.currentIndex().isValid()) << why;
        EXPECT_EQ(grid.currentIndex().row(), row) << why;
        // Exactly one selected cell is allowed, so a highlight left behind on an earlier cell
        // fails here.
        const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1) << why;
        EXPECT_EQ(selected.front(), grid.currentIndex()) << why;
        EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex()))) << why;
        EXPECT_EQ(Counter(), std::to_string(row + 1) + "/" + std::to_string(m_pane->Model().rowCount())) << why;
        EXPECT_EQ(m_pane->DataSet().m_e_Id, m_pane->Model().RecordId(row)) << why;
    }

    // Both are null until Open() and are only borrowed; the application's window and pane are
    // owned elsewhere.
    CChildFrame* m_window = nullptr;
    CQNPaneDB* m_pane = nullptr;
};

TEST_F(DataPaneWithRows, QuickAddAndATextImportShowTheirRowsAtOnceKeepingFilterAndRecord)
{
    for (const char* address : {"ann@example.com", "bob@example.com", "cat@example.com", "dan@example.com"})
        m_data.AddRecipient(address);
    CQNPaneDB& pane = Open();
    const int address = pane.Model().ColumnOfField("e_Addr");
    pane.Expression().setText(QStringLiteral("e_Addr LIKE '*@example.com'"));
    QTest::mouseClick(pane.findChild<QPushButton*>(QString::number(IDC_EXECUTE)), Qt::LeftButton);
    // A record in the middle is chosen, so a jump to the first or the last row after an import
    // would be noticed.
    ClickCell(1, address);
    ASSERT_EQ(pane.DataSet().m_e_Addr, "bob@example.com");
    EXPECT_EQ(Counter(), "2/4");

    // Each "Add" shows its row behind the dialog at once; one outside the filter stays out of the grid.
    std::vector<std::string> whileOpen;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no Quick Add";
            return;
        }
        auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("1048"));
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("1"));
        for (const char* next : {"eve@example.com", "fay@other.org"}) {
            typed->selectAll();
            QTest::keyClicks(typed, QString::fromLatin1(next));
            QTest::mouseClick(add, Qt::LeftButton);
            // Noted while the dialog is still open, as row count, counter and last address, and
            // compared after it has closed. This shows that the grid was refreshed behind the
            // dialog and not just on closing.
            whileOpen.push_back(std::to_string(pane.Model().rowCount()) + " " + Counter() + " " +
                                pane.Model().CellText(pane.Model().rowCount() - 1, address));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    });
    m_window->OnCommand(ID_IMPORT_SINGLE);
    // Eve passes the filter and makes five rows. Fay's domain does not, so the second entry
    // repeats the first, with the counter still on record 2.
    EXPECT_EQ(whileOpen, (std::vector<std::string>{"5 2/5 eve@example.com", "5 2/5 eve@example.com"}));
    ExpectGridShows(1, "after Quick Add");
    EXPECT_EQ(pane.DataSet().m_e_Addr, "bob@example.com");

    std::vector<std::string> addresses = Users(3000);
    addresses.push_back("gus@other.org");
    ImportTextFile(addresses);
    ASSERT_FALSE(m_data.m_boxes.m_boxes.empty());
    EXPECT_EQ(m_data.m_boxes.m_boxes.back().text.find("3001 addresses imported"), 0u)
        << m_data.m_boxes.m_boxes.back().text;
    // Four first rows, Eve and 3000 imported users make 3005. Gus is among the 3001 imported but
    // fails the filter, as Fay did. The last user is number 1000 + 2999, in row 3004.
    EXPECT_EQ(pane.Model().rowCount(), 3005);
    EXPECT_EQ(Counter(), "2/3005");
    ExpectGridShows(1, "after the import");
    EXPECT_EQ(pane.DataSet().m_e_Addr, "bob@example.com");
    EXPECT_EQ(pane.Model().CellText(3004, address), "user3999@example.com");
}

TEST_F(DataPaneWithRows, EveryRecordButtonMovesTheGridsSelectionWithTheCounter)
{
    m_data.AddRecipient("ann@example.com");
    CQNPaneDB& pane = Open();
    ImportTextFile(Users(3000));
    ASSERT_EQ(pane.Model().rowCount(), 3001);
    auto* records = pane.findChild<QToolBar*>(QString::number(IDC_RECORD_BAR));
    ASSERT_NE(records, nullptr);
    // Presses the button that belongs to the command, found by the number in its action's data, so
    // the toolbar itself is tested and not just the command handler.
    const auto click = [&](int command) {
        for (QAction* action : records->actions())
            if (action->data().toInt() == command)
                QTest::mouseClick(records->widgetForAction(action), Qt::LeftButton);
    };
    // One continuous walk: each expected row depends on the move before it. It starts with the
    // last record, so the row a moment leaves current does not matter. Next on row 3000 and
    // previous on row 0 must stay put.
    const struct
    {
        int command;
        int row;
    } moves[] = {
        {ID_RECORD_LAST, 3000}, {ID_RECORD_NEXT, 3000}, {ID_RECORD_PREV, 2999}, {ID_RECORD_FIRST, 0},
        {ID_RECORD_PREV, 0},    {ID_RECORD_NEXT, 1},    {ID_RECORD_LAST, 3000},
    };
    // As opened, after Execute/Requery, after a sort, and after a split and unsplit grid.
    const struct
    {
        const char* moment;
        std::function<void()> before;
    } moments[] = {
        {"as opened", [] {}},
        {"after Execute/Requery",
         [&] { QTest::mouseClick(pane.findChild<QPushButton*>(QString::number(IDC_EXECUTE)), Qt::LeftButton); }},
        {"after a sort", [&] { pane.Grid().SortByColumn(GRID_ID); }},
        {"after the grid was split",
         [&] {
             pane.SplitGrid(true);
             auto* second = pane.findChild<CQNDBView*>(QStringLiteral("grid1"));
             QTest::mouseClick(second->viewport(), Qt::LeftButton, {},
                               second->visualRect(pane.Model().index(2, GRID_ADDRESS)).center());
             pane.SplitGrid(false);
             ClickCell(0, GRID_ADDRESS);
         }},
    };
    for (const auto& moment : moments) {
        // The moments build on one another in the same pane, so the sort is still in force when
        // the grid is split. The expected rows are positions, not records, and so hold in either
        // order.
        moment.before();
        for (const auto& move : moves) {
            click(move.command);
            ExpectGridShows(move.row, std::string(moment.moment) + ", command " + std::to_string(move.command));
        }
    }
}

TEST_F(DataPaneWithRows, TheCounterHasRoomForEveryCountAndNothingOnTheBarMoves)
{
    for (const char* address : {"ann@example.com", "bob@example.com", "cat@example.com", "dan@example.com"})
        m_data.AddRecipient(address);
    CQNPaneDB& pane = Open();
    QLabel& counter = pane.RecordCounter();
    const std::vector<QWidget*> controls = {&pane.FilterBox(), &pane.Expression(),
                                            pane.findChild<QPushButton*>(QString::number(IDC_EXECUTE))};
    // The controls are mapped to the pane's coordinates, so a shift of a container around them
    // shows as well as a move inside it. Sizes are kept too, which catches a control squeezed to
    // make room.
    const auto places = [&] {
        std::vector<QRect> rects;
        for (QWidget* control : controls)
            rects.emplace_back(control->mapTo(&pane, QPoint(0, 0)), control->size());
        rects.push_back(counter.geometry());
        return rects;
    };
    const std::vector<QRect> before = places();
    EXPECT_EQ(Counter(), "1/4");

    ImportTextFile(Users(12000));
    ASSERT_EQ(Counter(), "1/12004");
    // Lets any pending layout finish first; otherwise the old places could be measured and the
    // comparison would pass too early.
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << "the bar keeps its places as the count grows";

    // The largest count the table can hold fits before the next column of the bar.
    const int widest = counter.fontMetrics().horizontalAdvance(QStringLiteral("2147483647/2147483647"));
    EXPECT_GE(counter.width(), widest);
    // Taken in the coordinates of the counter's parent, the same that geometry() uses, so the two
    // can be compared.
    const int filters = pane.FilterBox().mapTo(counter.parentWidget(), QPoint(0, 0)).x();
    EXPECT_LT(counter.geometry().left() + widest, filters);
}

} // namespace
