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
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace {

// The Data pane as the program shows it: in a form window of the main window, reached from the navigation list
// and driven from the menus.
class DataPaneInWindow : public ::testing::Test
{
protected:
    DataPaneInWindow()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_data.m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
        m_frame.show();
    }

    // Made before the application, so that its document is none of the application's open forms.
    CDataPaneFixture m_data;
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame = m_app.CreateMainFrame();

    // Clicks Data in the window's navigation list; the pane shown then, if it is the Data pane.
    static CQNPaneDB* ShowDataPane(CChildFrame& window)
    {
        CQNViewList& list = window.ViewList();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.model()->index(PANE_DATA, 0)).center());
        return dynamic_cast<CQNPaneDB*>(window.CurrentPane());
    }
};

TEST_F(DataPaneInWindow, TheNavigationOpensItAndTheMenusReachTheGrid)
{
    m_data.AddRecipient("ann@example.com");
    const long zoe = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    ASSERT_TRUE(m_app.OpenDocumentFile(m_data.m_home / "Survey.qnf"));
    ASSERT_EQ(m_documents.Frames().size(), 1u);
    CChildFrame& window = *m_documents.Frames().front();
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
    QTest::mouseMove(header.viewport(), QPoint(header.sectionViewportPosition(address) + 5, header.height() * 3 / 4));
    EXPECT_EQ(window.StatusBar().Current().m_step, "Email Address");

    // The text size of the View menu reaches the grid.
    m_app.OnTextSize(ID_TEXT_SIZE_150);
    EXPECT_EQ(pane->Grid().Zoom(), m_app.m_zoom);
    m_app.OnTextSize(ID_TEXT_SIZE_100);
    EXPECT_EQ(pane->Grid().Zoom(), 100);

    // "Delete Record(s)" of the Edit menu deletes the grid's current record after asking.
    pane->Grid().setCurrentIndex(pane->Model().index(1, GRID_ADDRESS));
    m_frame.UpdateCommandStates();
    ASSERT_TRUE(m_frame.Action(ID_DELETE_RECORDS)->isEnabled());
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

    int Show(const std::string& text, unsigned type, unsigned helpContext) override
    {
        CNotifications::Show(text, type, helpContext);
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
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    CQNPaneDB* pane = ShowDataPane(window);
    ASSERT_NE(pane, nullptr);
    // A second form window, opened after the first.
    m_documents.NewDocument();
    auto* mine = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    m_frame.MdiArea()->setActiveSubWindow(mine);

    CQNDBView& grid = pane->Grid();
    const QModelIndex cell = pane->Model().index(0, pane->Model().ColumnOfField("e_User"));
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    QTest::keyClick(grid.viewport(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    CRealBoxes boxes(m_frame);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("twenty-one characters"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();

    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_NE(boxes.m_boxes[0].text.find("holds at most 20 characters"), std::string::npos);
    EXPECT_EQ(m_frame.MdiArea()->activeSubWindow(), mine);
    EXPECT_EQ(grid.currentIndex(), cell);
    // The window manager gives the main window back when the box has gone.
    m_frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    QWidget* focus = QApplication::focusWidget();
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
    EXPECT_EQ(m_frame.Action(ID_EDIT_FIND_NEXT)->shortcut(), QKeySequence(Qt::Key_F3));

    // Nothing looked for yet: F3 asks what to find.
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    auto* find = grid.findChild<QLineEdit*>(QStringLiteral("find"));
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    QTest::keyClicks(find, QStringLiteral("example.com"));
    QTest::mouseClick(grid.findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(0, address));
    find->window()->hide();

    // Then F3 in the grid goes on from the current cell, without the box.
    grid.setFocus();
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(1, address));
    EXPECT_FALSE(find->isVisible());
    QTest::keyClick(grid.viewport(), Qt::Key_F3);
    EXPECT_EQ(grid.currentIndex(), pane->Model().index(1, address));
    EXPECT_EQ(window.StatusBar().Current().m_step, "The text was not found.");
}

} // namespace
