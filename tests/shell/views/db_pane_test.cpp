/*
 * Drives the database pane with simulated mouse clicks and key presses and checks what the grid,
 * the field list and the message view show against what is stored in the data table. A typical
 * test fills the table through the fixture, opens the pane, acts on cells through the helpers, and
 * then reads the stored cell back. The helpers work on the pane, so OpenPane has to come before
 * the first of them. Writes made with Execute after that point stand for changes made behind the
 * pane's back. Message boxes are collected in m_boxes, where a test counts them, reads their text
 * and sets the answer in advance.
 */
#include "engine/database/data_set.h"
#include "engine/processing/parse_info.h"
#include "foundation/serialization.h"
#include "foundation/ui/table_combo_box.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/views/db_field_list_view.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_header_view.h"
#include "shell/views/db_message_view.h"
#include "shell/views/db_type_badge.h"
#include "shell/views/db_view.h"
#include "shell/views/qn_pane_db.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/shell/views/db_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolBar>

#include <fstream>

namespace {

// Gives an empty string for NULL and for any value that is not text, so a wrong type fails the
// comparison that follows. NULL and empty text look the same here; a test that must tell them
// apart calls IsNull() on the value itself.
std::string Text(const CVariant& value)
{
    return value.Holds<std::string>() ? value.Get<std::string>() : std::string();
}

// Brings the integer and yes/no columns to one type, so a test can compare them with plain
// numbers.
long Number(const CVariant& value)
{
    if (value.Holds<std::int32_t>())
        return value.Get<std::int32_t>();
    if (value.Holds<std::int16_t>())
        return value.Get<std::int16_t>();
    // True becomes -1, the number that the SQL in these tests writes for a set flag, so a flag
    // compares alike whether it is read as a bool or as an integer.
    if (value.Holds<bool>())
        return value.Get<bool>() ? -1 : 0;
    // NULL and the types not handled above end here. The result differs from 0 on purpose: a check
    // that a field is 0 fails on a NULL field.
    return -999;
}

// The helpers go through m_data.m_pane without checking it, so a test calls m_data.OpenPane()
// before using them. Adding records needs no pane.
class DataPane : public ::testing::Test
{
protected:
    CQNDBView& Grid() { return m_data.m_pane->Grid(); }
    CQNDBGridModel& Model() { return m_data.m_pane->Model(); }

    // The point is in viewport coordinates, which is why clicks go to the viewport and not to the
    // view. It holds only for the present scroll position.
    QPoint CellCentre(int row, int column) { return Grid().visualRect(Model().index(row, column)).center(); }
    void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        // Scrolling comes first because CellCentre is worked out afterwards, from the new scroll
        // position. A cell out of sight would give a point outside the viewport, and the click
        // would miss it.
        Grid().scrollTo(Model().index(row, column));
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, modifiers, CellCentre(row, column));
    }
    // Types the text into the cell's editor and presses Enter.
    void TypeIntoCell(int row, int column, const QString& text)
    {
        ClickCell(row, column);
        QTest::keyClick(Grid().viewport(), Qt::Key_F2);
        // The editor is found through the keyboard focus. A cell that opens a list gives null
        // here, as does one that refuses to open an editor.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // A failed ASSERT leaves only this helper. The calling test goes on, and its later checks
        // may fail as a consequence.
        ASSERT_NE(editor, nullptr) << "no line editor for column " << column;
        // With everything selected, the typed text replaces the old value and is not added to it.
        editor->selectAll();
        // QTest types ASCII only; other letters arrive as an input method would give them.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the editor's value from the event loop.
        QApplication::processEvents();
    }
    // Opens the cell's list, chooses the item and presses Enter.
    void ChooseInCell(int row, int column, const QString& item)
    {
        ClickCell(row, column);
        QTest::keyClick(Grid().viewport(), Qt::Key_F2);
        auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(list, nullptr) << "no list for column " << column;
        // findText gives -1 for an item that is not there, and setCurrentIndex(-1) would silently
        // choose nothing; the check below stops before that.
        const int index = list->findText(item);
        ASSERT_GE(index, 0) << "no item '" << item.toStdString() << "'";
        list->setCurrentIndex(index);
        QTest::keyClick(list, Qt::Key_Return);
        QApplication::processEvents();
    }
    int Column(const std::string& field) { return Model().ColumnOfField(field); }
    std::string Counter() { return m_data.m_pane->RecordCounter().text().toStdString(); }
    // Reads the selection as UTF-8. Qt puts a paragraph separator in place of a line break in
    // selectedText(), so this suits answers that stay on one line.
    std::string SelectedMessageText() { return m_data.m_pane->MessageView().textCursor().selectedText().toStdString(); }
    // Gives an empty string when no item is current, so a comparison with a field name fails
    // cleanly without following a null pointer.
    std::string SelectedListField()
    {
        QTreeWidgetItem* item = m_data.m_pane->FieldList().currentItem();
        return item ? item->text(CQNDBFieldListView::COLUMN_FIELD).toStdString() : std::string();
    }

    // GoogleTest builds a new DataPane for each test, so records, boxes and pane are not carried
    // over from one test to the next.
    CDataPaneFixture m_data;
};

// Moves the selection from each of the three views in turn and checks that the other two follow.
// Row 0 is a recipient without an answer and row 1 a parsed reply.
TEST_F(DataPane, GridFieldListAndMessageFollowOneAnother)
{
    m_data.AddRecipient("ann@example.com");
    // Many blank lines before the answers, and accented letters in them.
    const long reply = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}, 40));
    CQNPaneDB& pane = m_data.OpenPane();
    // The counter shows the one-based position and the total, so the pane opens on the first of
    // two records.
    EXPECT_EQ(Counter(), "1/2");
    EXPECT_EQ(pane.DataSet().m_e_Addr, "ann@example.com");
    EXPECT_TRUE(pane.FieldList().ItemOfField("e_Addr"));
    EXPECT_FALSE(pane.FieldList().ItemOfField("e_Message")) << "the message has a view of its own";

    // A cell of the reply's town: the list and the message select the town, exactly its characters.
    ClickCell(1, Column("Q2"));
    EXPECT_EQ(Counter(), "2/2");
    EXPECT_EQ(pane.DataSet().m_e_Id, reply);
    EXPECT_EQ(SelectedListField(), "Q2");
    // The 40 blank lines and the accented letters lie before or inside the answer. If offsets were
    // counted differently in the stored message and in the view, the selection would slip and the
    // text would no longer match exactly.
    EXPECT_EQ(SelectedMessageText(), "Besan\u00e7on");
    ASSERT_NE(pane.FieldList().ItemOfField("Q3"), nullptr) << "the response fields are listed too";
    EXPECT_EQ(pane.FieldList().ItemOfField("Q3")->text(CQNDBFieldListView::COLUMN_RESPONSE), "Yes");
    // Each type by the name of the Edit pane's button that gave it.
    const struct
    {
        const char* field;
        const char* type;
    } types[] = {{"Q1", "Fixed Length Text"}, {"Q3", "Yes or No"}, {"Q4", "Float"}};
    for (const auto& t : types)
        EXPECT_EQ(pane.FieldList().ItemOfField(t.field)->toolTip(CQNDBFieldListView::COLUMN_TYPE).toStdString(),
                  t.type);

    // Picking a field in the list moves the grid's column and the message's selection.
    CQNDBFieldListView& list = pane.FieldList();
    // The item has to be in view before its rectangle is used as the target of the click.
    list.scrollToItem(list.ItemOfField("Q4"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.ItemOfField("Q4")).center());
    EXPECT_EQ(Grid().currentIndex().column(), Column("Q4"));
    // Picking a field changes only the column; the grid stays on the reply's row.
    EXPECT_EQ(Grid().currentIndex().row(), 1);
    EXPECT_EQ(SelectedMessageText(), "12.5");

    // A click into the name in the message selects the name's field in the grid and the list.
    CQNDBMessageView& message = pane.MessageView();
    const int nameAt = message.toPlainText().indexOf(QString::fromUtf8("Ménard"));
    ASSERT_GT(nameAt, 0);
    // A separate cursor yields the screen position of the letter without moving the view's own
    // cursor, so the click alone causes the change checked below.
    QTextCursor probe(message.document());
    probe.setPosition(nameAt);
    // The answer is "Zoë Ménard", so the click at the M falls inside it, four characters after its
    // start, and not on its edge.
    QTest::mouseClick(message.viewport(), Qt::LeftButton, {}, message.cursorRect(probe).center());
    EXPECT_EQ(Grid().currentIndex().column(), Column("Q1"));
    EXPECT_EQ(SelectedListField(), "Q1");

    // A record that was never parsed shows the message it would be sent.
    ClickCell(0, Column("e_Addr"));
    EXPECT_TRUE(message.toPlainText().contains("Staff survey of the spring season"));
    EXPECT_FALSE(message.Spans().IsEmpty());
}

// Covers a reply to a message with keys: the pane has to tell the text around the keys, the text
// between them and the answers apart by colour.
TEST_F(DataPane, AKeyedReplyShowsItsBodyDarkerAndEachAnswerAtItsCharacters)
{
    const long id = m_data.AddRecipient("zoe@example.com");
    // The same id comes back, so the reply was stored in the recipient's row and not in a new one.
    EXPECT_EQ(m_data.AddReply("zoe@example.com", m_data.ReplyTo(id, {}, 25)), id) << "the key names the row";
    CQNPaneDB& pane = m_data.OpenPane();
    ASSERT_TRUE(pane.ParseInfo().IsLoaded());

    CQNDBMessageView& message = pane.MessageView();
    const auto colourAt = [&](const QString& text) {
        QTextCursor cursor(message.document());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // start of the text to read the colour of its first letter.
        cursor.setPosition(message.toPlainText().indexOf(text) + 1);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt("Hello"), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(colourAt("Staff survey"), QColor(0x20, 0x20, 0x20)) << "the text between the keys";
    // A parsed answer has a colour of its own, which wins over the dark colour of the body around
    // it.
    EXPECT_EQ(colourAt(QString::fromUtf8("Ménard")), QColor(0, 0xFF, 0));

    const struct
    {
        const char* field;
        const char* text;
    } answers[] = {{"Q1", "Zoë Ménard"}, {"Q2", "Besançon"}, {"Q3", "Yes"}, {"Q4", "12.5"}};
    // Goes through every answer in the one row, so the message's selection has to move while the
    // record stays the same.
    for (const auto& answer : answers) {
        ClickCell(0, Column(answer.field));
        EXPECT_EQ(SelectedMessageText(), answer.text) << answer.field;
    }
}

// An edit must store one column and leave the others as the table has them, even when they changed
// after the pane read the row.
TEST_F(DataPane, AnEditWritesOnlyItsCellAndClearsTheCachedTallies)
{
    const long id = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    m_data.StoreGroupTally();
    m_data.OpenPane();
    // A cycle stores a newer reply while the row is on the screen.
    m_data.Execute("UPDATE data SET e_Message = 'the newer reply', e_CntRecv = 2 WHERE e_Id = " + std::to_string(id));

    TypeIntoCell(0, Column("e_Name"), "Zo\u00eb");
    // The table holds the letter as the single byte 0xEB, not as the two bytes of UTF-8, so the
    // typed text was converted on its way to storage.
    EXPECT_EQ(Text(m_data.Stored(id, "e_Name")), "Zo\xEB");
    EXPECT_EQ(Text(m_data.Stored(id, "e_Message")), "the newer reply");
    EXPECT_EQ(Number(m_data.Stored(id, "e_CntRecv")), 2);
    EXPECT_TRUE(m_data.GroupTallyCleared()) << "the next report counts again";
    EXPECT_TRUE(m_data.m_boxes.m_boxes.empty());

    // A check box is one click on its box.
    const QModelIndex done = Model().index(0, GRID_ACTION_DONE);
    QStyleOptionViewItem option;
    // The style works out where the check box is drawn from the same facts as for painting: the
    // viewport's state, the cell's rectangle and the feature flag. Without HasCheckIndicator it
    // would not lay out a box for the cell.
    option.initFrom(Grid().viewport());
    option.rect = Grid().visualRect(done);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = Grid().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &Grid());
    const long before = Number(m_data.Stored(id, "e_ActionDone"));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, box.center());
    // The click turns the flag over, whichever way it stood: 0 becomes -1, and -1 becomes 0.
    EXPECT_EQ(Number(m_data.Stored(id, "e_ActionDone")), before == 0 ? -1 : 0);
    EXPECT_EQ(Text(m_data.Stored(id, "e_Message")), "the newer reply");

    // A pasted action is taken by its name; a name that is no action is refused.
    ClickCell(0, GRID_ACTION);
    QApplication::clipboard()->setText("Reparse");
    QTest::keyClick(Grid().viewport(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Number(m_data.Stored(id, "e_Action")), ACTION_REPARSE);
    QApplication::clipboard()->setText("Shred");
    QTest::keyClick(Grid().viewport(), Qt::Key_V, Qt::ControlModifier);
    // The refused paste leaves the earlier action in place and raises exactly one box, which names
    // the pasted text.
    EXPECT_EQ(Number(m_data.Stored(id, "e_Action")), ACTION_REPARSE);
    ASSERT_EQ(m_data.m_boxes.m_boxes.size(), 1u);
    EXPECT_NE(m_data.m_boxes.m_boxes[0].text.find("'Shred' is no action that the grid knows."), std::string::npos);
}

// A row that a web answer made holds an address that only a stranger gave; the address that the operator types
// into it is his own, and the row is no longer new.
TEST_F(DataPane, AnAddressTypedInMakesTheRowTheOperators)
{
    const long id = m_data.AddReply("victim@elsewhere.example", CDataPaneFixture::Reply({}));
    // Sets both flags, since a new row that came from the web is the starting point; -1 is True.
    m_data.Execute("UPDATE data SET e_WWW = -1, e_New = -1 WHERE e_Id = " + std::to_string(id));
    m_data.OpenPane();
    TypeIntoCell(0, Column("e_Name"), "Vic");
    EXPECT_EQ(Number(m_data.Stored(id, "e_New")), -1) << "another column leaves the row as it was";
    // The typed address equals the stored one. Entering it still has to clear e_New, so an edit
    // that changes no text must not be skipped as having nothing to do.
    TypeIntoCell(0, Column("e_Addr"), "victim@elsewhere.example");
    EXPECT_EQ(Text(m_data.Stored(id, "e_Addr")), "victim@elsewhere.example");
    EXPECT_EQ(Number(m_data.Stored(id, "e_New")), 0);
    // Only the flag for a new row changes; where the row came from is kept.
    EXPECT_EQ(Number(m_data.Stored(id, "e_WWW")), -1);
}

// Each refusal has to give one box with its reason and leave the stored value alone.
TEST_F(DataPane, AValueThatDoesNotFitItsColumnIsRefused)
{
    const long id = m_data.AddRecipient("ann@example.com");
    m_data.OpenPane();
    // The first text is 21 characters long, one more than e_User takes. The number 99999999999 is
    // made of digits only but exceeds 2147483647, so it fails on its range and not on its form.
    const struct
    {
        const char* column;
        const char* typed;
        const char* reason;
    } cases[] = {
        {"e_User", "twenty-one characters", "holds at most 20 characters"},
        {"e_CntRem", "three", "takes a whole number"},
        {"e_CntRem", "99999999999", "from -2147483648 to 2147483647"},
        {"Q4", "many", "takes a number"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a count of one means this entry raised it.
        m_data.m_boxes.m_boxes.clear();
        const CVariant before = m_data.Stored(id, c.column);
        TypeIntoCell(0, Column(c.column), c.typed);
        ASSERT_EQ(m_data.m_boxes.m_boxes.size(), 1u) << c.column << " " << c.typed;
        EXPECT_NE(m_data.m_boxes.m_boxes[0].text.find(c.reason), std::string::npos) << m_data.m_boxes.m_boxes[0].text;
        EXPECT_EQ(m_data.Stored(id, c.column), before) << c.column;
    }
    // The same two columns then take values that fit, which shows that a refusal leaves the cells
    // open to editing.
    m_data.m_boxes.m_boxes.clear();
    TypeIntoCell(0, Column("e_CntRem"), "2");
    EXPECT_EQ(Number(m_data.Stored(id, "e_CntRem")), 2);
    TypeIntoCell(0, Column("Q4"), "7.25");
    EXPECT_DOUBLE_EQ(m_data.Stored(id, "Q4").Get<double>(), 7.25);
    EXPECT_TRUE(m_data.m_boxes.m_boxes.empty());
}

// The cell holds the number of the chosen response, so a number is checked against the question's
// list and not only against the column's type.
TEST_F(DataPane, ASingleResponseCellTakesOnlyTheNumberOfAResponse)
{
    CQNDoc& data = m_data.m_document.m_qnDoc;
    // The question must be in the form before CreateDatabase runs, as the new table takes its
    // columns from the form.
    AddQuestion(data.m_formInfo, QTYPE_SINGLE_CHOICE, "Shift", {"Early", "Late", "Night", "Weekend"});
    ASSERT_TRUE(data.CreateDatabase(data.GetCompanionPath(PATH_DATABASE)));
    const long id = m_data.AddRecipient("ann@example.com");
    m_data.OpenPane();
    // The column is found by its kind of question, so the test does not rest on a field name. It
    // stays -1 if there is none. Columns without info or without a response are passed over before
    // the question is read.
    int shift = -1;
    for (int column = 0; column < Model().columnCount(); ++column)
        if (const CDataColumnInfo* info = Model().ColumnInfo(column);
            info && info->m_response && info->m_response->m_question->IsSingleChoice())
            shift = column;
    ASSERT_GE(shift, 0);
    const std::string field = Model().FieldName(shift);

    // With four responses, 5 is the first number too high and 4 the last one taken. 0 lies outside
    // the range that the refusal names, yet it is accepted and stored. A null refusal marks an
    // accepted entry, and only for those is the stored column read. The 0 comes after the 1, so it
    // has to overwrite a real choice.
    const struct
    {
        const char* typed;
        const char* refusal;
        long stored;
    } cases[] = {
        {"9", "takes the number of one of the question's responses, from 1 to 4", 0},
        {"5", "takes the number of one of the question's responses, from 1 to 4", 0},
        {"-1", "takes the number of one of the question's responses, from 1 to 4", 0},
        {"abc", "takes a whole number", 0},
        {"4", nullptr, 4},
        {"1", nullptr, 1},
        {"0", nullptr, 0},
    };
    for (const auto& c : cases) {
        m_data.m_boxes.m_boxes.clear();
        const CVariant before = m_data.Stored(id, field);
        TypeIntoCell(0, shift, c.typed);
        if (c.refusal) {
            ASSERT_EQ(m_data.m_boxes.m_boxes.size(), 1u) << c.typed;
            EXPECT_NE(m_data.m_boxes.m_boxes[0].text.find(c.refusal), std::string::npos)
                << m_data.m_boxes.m_boxes[0].text;
            EXPECT_EQ(m_data.Stored(id, field), before) << c.typed;
        } else {
            EXPECT_TRUE(m_data.m_boxes.m_boxes.empty()) << c.typed;
            EXPECT_EQ(Number(m_data.Stored(id, field)), c.stored) << c.typed;
        }
    }
}

// Follows a reply that could not be parsed through the two things the operator can do with it:
// queue it again, or clear its error.
TEST_F(DataPane, TheOperatorQueuesAParseAndClearsAnError)
{
    const long failed = m_data.AddReply("bad@example.com", "no answers here at all");
    // Puts the row in the state of a finished, failed parse, with the action marked done.
    m_data.Execute("UPDATE data SET e_ErrNo = 2, e_ActionDone = True WHERE e_Id = " + std::to_string(failed));
    m_data.OpenPane();
    EXPECT_EQ(Model().CellText(0, GRID_ERROR), "Parsing Error");

    // The Action cell offers the actions by name.
    ChooseInCell(0, GRID_ACTION, "Reparse");
    EXPECT_EQ(Number(m_data.Stored(failed, "e_Action")), ACTION_REPARSE);
    // Choosing an action also takes back the done flag and the error, since a row that still
    // counted as done or failed would not be waiting.
    EXPECT_EQ(Number(m_data.Stored(failed, "e_ActionDone")), 0);
    EXPECT_EQ(Number(m_data.Stored(failed, "e_ErrNo")), 0);

    // The next cycle's query of rows to parse finds it.
    CQNDataSet pending(&m_data.m_document.m_qnDoc.m_database);
    ASSERT_TRUE(m_data.m_document.m_qnDoc.OpenQuery(&pending, QUERY_PARSE));
    EXPECT_EQ(pending.GetRecordCount(), 1);

    // An error is cleared by choosing no error.
    m_data.Execute("UPDATE data SET e_ErrNo = 4 WHERE e_Id = " + std::to_string(failed));
    // The error was written past the model, so the model has to give up what it read before the
    // cell is opened again.
    Model().Forget();
    // No error is the list's empty item.
    ChooseInCell(0, GRID_ERROR, "");
    EXPECT_EQ(Number(m_data.Stored(failed, "e_ErrNo")), 0);
}

// Takes the whole way from the grid to the engine and back: the cell is emptied, the action
// queued, and the parser fills the cell again from the stored reply.
TEST_F(DataPane, AReparseChosenInTheGridIsDoneByTheNextCycle)
{
    const long id = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    ASSERT_EQ(Text(m_data.Stored(id, "Q2")), "Besan\xE7on") << "the engine parsed the reply";
    m_data.OpenPane();

    // The operator empties the town by mistake, then asks for the reply to be read again.
    ClickCell(0, Column("Q2"));
    QTest::keyClick(Grid().viewport(), Qt::Key_X, Qt::ControlModifier);
    // Cutting a cell stores NULL and not an empty text, which Text() could not tell apart.
    EXPECT_TRUE(m_data.Stored(id, "Q2").IsNull());
    ChooseInCell(0, GRID_ACTION, "Reparse");

    // Runs the engine's parsing step directly, in place of waiting for a cycle.
    m_data.m_document.m_qnDoc.ParsePending(nullptr);
    EXPECT_EQ(Text(m_data.Stored(id, "Q2")), "Besan\xE7on");
    EXPECT_EQ(Number(m_data.Stored(id, "e_ErrNo")), 0);
    EXPECT_NE(Number(m_data.Stored(id, "e_Action")), ACTION_REPARSE) << "the cycle has taken it";
}

TEST_F(DataPane, DeleteRecordsAsksAndDeletes)
{
    const long first = m_data.AddRecipient("ann@example.com");
    const long second = m_data.AddRecipient("bob@example.com");
    const long third = m_data.AddRecipient("cat@example.com");
    m_data.StoreGroupTally();
    m_data.OpenPane();
    ClickCell(0, Column("e_Addr"));
    // Shift extends the selection from the first row to the second, so two of the three records
    // are marked.
    ClickCell(1, Column("e_Addr"), Qt::ShiftModifier);

    // The answer is set before the key is pressed, because the box asks while the key press is
    // still being handled.
    m_data.m_boxes.Answer(IDNO);
    QTest::keyClick(Grid().viewport(), Qt::Key_Delete);
    ASSERT_EQ(m_data.m_boxes.m_boxes.size(), 1u);
    EXPECT_EQ(m_data.m_boxes.m_boxes[0].text, "Delete these 2 records?\nA deleted record cannot be brought back.");
    EXPECT_EQ(Model().rowCount(), 3);

    m_data.m_boxes.Answer(IDYES);
    // The selection outlived the refusal, so the command applies to the same two records. This
    // time it comes through OnCommand, so the key and the command are both covered.
    EXPECT_TRUE(m_data.m_pane->OnCommand(ID_DELETE_RECORDS));
    // For a row that no longer exists, Stored gives a null value, which is how the test sees the
    // deletion.
    EXPECT_TRUE(m_data.Stored(first, "e_Id").IsNull());
    EXPECT_TRUE(m_data.Stored(second, "e_Id").IsNull());
    EXPECT_EQ(Number(m_data.Stored(third, "e_Id")), third);
    EXPECT_EQ(Counter(), "1/1");
    EXPECT_TRUE(m_data.GroupTallyCleared());
}

// Filters and typed expressions may narrow what the grid shows but must never change the table,
// whatever the text contains.
TEST_F(DataPane, FiltersAndExpressionsOnlyRead)
{
    m_data.AddRecipient("ann@example.com");
    m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    CQNPaneDB& pane = m_data.OpenPane();

    // "To Send" puts the Send query's condition into the expression and shows the rows waiting: the recipient's
    // request and the reply's verification.
    CTableComboBox& filters = pane.FilterBox();
    ASSERT_EQ(filters.count(), 6);
    EXPECT_EQ(filters.itemText(5), "To Send");
    filters.setCurrentIndex(5);
    // setCurrentIndex does not emit activated, the signal Qt sends when a user picks an item, so
    // the test emits it by hand.
    emit filters.activated(5);
    EXPECT_TRUE(
        pane.Expression().text().startsWith("((e_ErrNo=0 OR e_ErrNo=5 OR e_ErrNo IS NULL) AND NOT e_ActionDone"));
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Counter(), "1/2");
    EXPECT_EQ(Model().CellText(1, GRID_ACTION), "Verification");

    // The refused ones are an unknown field, a text that closes the condition and adds a
    // statement, and a UNION. In this SQL the star is the wildcard, so 'z*' finds zoe alone. The
    // empty expression comes after that one-row result and has to bring back both rows.
    const struct
    {
        const char* expression;
        int rows; // -1: refused, the grid stays as it was
    } cases[] = {
        {"e_Nonsense > 3", -1},
        {"1=1); DELETE FROM data; --", -1},
        {"e_Addr = 'x' UNION SELECT * FROM data", -1},
        {"e_Addr LIKE 'z*'", 1},
        {"", 2},
    };
    for (const auto& c : cases) {
        m_data.m_boxes.m_boxes.clear();
        const int before = Model().rowCount();
        pane.Expression().setText(c.expression);
        // The pane's controls carry their command number as object name, so the button is found by
        // that number written as text.
        QTest::mouseClick(pane.findChild<QPushButton*>(QString::number(IDC_EXECUTE)), Qt::LeftButton);
        if (c.rows < 0) {
            EXPECT_EQ(m_data.m_boxes.m_boxes.size(), 1u) << c.expression;
            EXPECT_EQ(Model().rowCount(), before) << c.expression;
        } else {
            EXPECT_TRUE(m_data.m_boxes.m_boxes.empty()) << c.expression;
            EXPECT_EQ(Model().rowCount(), c.rows) << c.expression;
        }
    }
    // Counts through a recordset of its own, so the result does not depend on what the grid shows.
    CDaoRecordset all(&m_data.m_document.m_qnDoc.m_database);
    all.Open(DAO_OPEN_DYNASET, "SELECT * FROM data");
    EXPECT_EQ(all.GetRecordCount(), 2) << "no expression wrote to the table";
}

TEST_F(DataPane, RequeryShowsWhatACycleChangedInTheSelectedRecord)
{
    const long id = m_data.AddRecipient("ann@example.com");
    CQNPaneDB& pane = m_data.OpenPane();
    ASSERT_EQ(pane.DataSet().m_e_Id, id);
    // Changes the record after the pane has read it. The id stays the same, so a refresh that
    // reloads the record views only when the id changes would go on showing the old count.
    m_data.Execute("UPDATE data SET e_CntSent = 1 WHERE e_Id = " + std::to_string(id));

    QTest::mouseClick(pane.findChild<QPushButton*>(QString::number(IDC_EXECUTE)), Qt::LeftButton);
    QTreeWidgetItem* sent = pane.FieldList().ItemOfField("e_CntSent");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->text(CQNDBFieldListView::COLUMN_VALUE), "1") << "the same first record is read again";

    // F1 in any of the pane's views opens the pane's topic.
    for (QWidget* view : std::initializer_list<QWidget*>{&Grid(), &pane.FieldList(), &pane.MessageView()})
        EXPECT_EQ(CHelpViewer::TopicOf(WindowHelpContext(view)), "data_pane.md") << view->objectName().toStdString();
}

// Sorting moves records to other rows, so the selection has to follow the record and not the row
// number. Bob is added fourth and starts in row 3; with 40 more recipients there are 44 rows, more
// than fit on one screen.
TEST_F(DataPane, AClickOnATitleSortsAndTheSameRecordStaysSelected)
{
    m_data.AddRecipient("zed@example.com");
    m_data.AddRecipient("cat@example.com");
    m_data.AddRecipient("ann@example.com");
    const long bob = m_data.AddRecipient("bob@example.com");
    // The numbers have two digits, so their order as text is also their order as numbers.
    for (int i = 0; i < 40; ++i)
        m_data.AddRecipient(Sprintf("user%02ld@example.com", static_cast<long>(i)));
    m_data.OpenPane();
    QHeaderView& header = *Grid().horizontalHeader();
    const int address = Column("e_Addr");
    const int name = Column("e_Name");
    const auto clickTitle = [&](int column) {
        // Scrolls along the row that is already current, which brings the title into view without
        // moving the grid to another record. The position of the section is taken afterwards, as
        // it depends on the scroll.
        Grid().scrollTo(Model().index(Grid().currentIndex().row(), column));
        const int x = header.sectionViewportPosition(column) + header.sectionSize(column) / 2;
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, QPoint(x, header.height() * 3 / 4));
    };
    const auto addressAt = [&](int row) { return Model().CellText(row, address); };
    // Bob's row is the highlighted one, in sight, and the record views show him.
    const auto expectBobSelected = [&](int row, const char* why) {
        const QModelIndex cell = Model().index(row, name);
        EXPECT_EQ(Grid().currentIndex(), cell) << why;
        // Exactly one cell may be selected. A highlight left on the old row or a whole marked
        // column would add further indexes.
        EXPECT_EQ(Grid().selectionModel()->selectedIndexes(), QModelIndexList{cell}) << why;
        EXPECT_TRUE(Grid().viewport()->rect().intersects(Grid().visualRect(cell))) << why;
        EXPECT_EQ(m_data.m_pane->DataSet().m_e_Id, bob) << why;
        QTreeWidgetItem* shown = m_data.m_pane->FieldList().ItemOfField("e_Addr");
        ASSERT_NE(shown, nullptr) << why;
        EXPECT_EQ(shown->text(CQNDBFieldListView::COLUMN_VALUE), "bob@example.com") << why;
        EXPECT_EQ(Counter(), std::to_string(row + 1) + "/44") << why;
    };

    // The selected cell is in the name column while the sort is by address, so the column has to
    // survive the sort as well.
    ClickCell(3, name);
    clickTitle(address);
    EXPECT_EQ(addressAt(0), "ann@example.com");
    EXPECT_EQ(addressAt(43), "zed@example.com");
    EXPECT_EQ(Model().data(Model().index(0, address), Qt::BackgroundRole).value<QColor>(), QColor(0, 0x80, 0));
    // Ascending gives ann, bob, cat, the 40 users and zed, so Bob is in row 1. Descending turns
    // this round: zed is 0, the users 1 to 40, cat 41, Bob 42 and ann 43.
    expectBobSelected(1, "ascending");
    clickTitle(address);
    EXPECT_EQ(addressAt(0), "zed@example.com");
    EXPECT_EQ(addressAt(43), "ann@example.com");
    expectBobSelected(42, "descending, far below the first screen");

    // An edit made right after the sort is Bob's.
    QTest::keyClick(Grid().viewport(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Bob Baker");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Text(m_data.Stored(bob, "e_Name")), "Bob Baker");
    EXPECT_EQ(Model().CellText(42, name), "Bob Baker");

    // A column that cannot be sorted keeps the order and the record, and no column becomes selected.
    clickTitle(Column("e_Misc"));
    ASSERT_EQ(m_data.m_boxes.m_boxes.size(), 1u);
    EXPECT_NE(
        m_data.m_boxes.m_boxes[0].text.find("Can't sort field 'e_Misc', because fields of this type are not sortable."),
        std::string::npos);
    EXPECT_EQ(addressAt(0), "zed@example.com");
    // Row 42 is still right, because the refused sort leaves the descending order by address as it
    // was.
    expectBobSelected(42, "refused");
    EXPECT_FALSE(Grid().selectionModel()->isColumnSelected(Column("e_Misc"), {}));
    EXPECT_FALSE(Grid().selectionModel()->isColumnSelected(address, {}));
}

// A question's title spans all its columns, so their total width must exceed the name and the
// badge together.
TEST_F(DataPane, AQuestionsGroupHasRoomForItsBadgeAndItsName)
{
    m_data.AddRecipient("ann@example.com");
    m_data.OpenPane();
    auto& header = static_cast<CQNDBHeaderView&>(*Grid().horizontalHeader());
    // The Yes or No question has one narrow column; the others are wider anyway.
    for (const char* field : {"Q1", "Q3", "Q4"}) {
        const int column = Column(field);
        const int first = header.GroupStart(column);
        int width = 0;
        // Hidden columns add nothing, as they take no room on the screen. GroupEnd is the last
        // column of the group, so it is counted too.
        for (int c = first; c <= header.GroupEnd(column); ++c)
            width += Grid().isColumnHidden(c) ? 0 : Grid().columnWidth(c);
        const QString name = QString::fromStdString(header.GroupTitle(column));
        EXPECT_FALSE(name.isEmpty()) << field;
        EXPECT_GT(width,
                  header.fontMetrics().horizontalAdvance(name) +
                      QuestionTypeBadgeWidth(header.font(), Model().ColumnInfo(column)->m_response->m_question->m_type))
            << field;
    }
}

// The rows keep the order in which they are added. Row 0 has error 1001 and row 1 the parsing
// error 2, and only the first marks the address. Row 2 has had two reminders, which reaches the
// maximum of 2, while row 3 with one stays below it.
TEST_F(DataPane, ColoursFlagMailErrorsAndSpentReminders)
{
    m_data.AddRecipient("mail@example.com", ACTION_INITIAL, 1001, 0);
    m_data.AddRecipient("parse@example.com", ACTION_INITIAL, 2, 0);
    m_data.AddRecipient("spent@example.com", ACTION_REMINDER, 0, 2);
    m_data.AddRecipient("fresh@example.com", ACTION_REMINDER, 0, 1);
    m_data.OpenPane();
    const QColor red(0xFF, 0, 0);
    const auto colour = [&](int row, int column) {
        return Model().data(Model().index(row, column), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(0, GRID_ADDRESS), red);
    EXPECT_NE(colour(1, GRID_ADDRESS), red);
    EXPECT_EQ(colour(2, GRID_REMINDERS), red) << "the default maximum is 2";
    EXPECT_NE(colour(3, GRID_REMINDERS), red);
    EXPECT_EQ(Model().CellText(0, GRID_ACTION), "Initial");
}

// Rows 1 to 3 each carry a different kind of damage: a record that is gone, a parse result that
// cannot be read, and one that reads well but has impossible positions. Moving through them must
// neither stop the program nor show a box.
TEST_F(DataPane, ARowDeletedElsewhereAndADamagedParseResultDoNotBreakTheViews)
{
    m_data.AddRecipient("ann@example.com");
    const long gone = m_data.AddReply("gone@example.com", CDataPaneFixture::Reply({}));
    const long damaged = m_data.AddReply("damaged@example.com", CDataPaneFixture::Reply({}));
    {
        CQNDataSet rows(&m_data.m_document.m_qnDoc.m_database);
        ASSERT_TRUE(m_data.m_document.m_qnDoc.OpenQuery(&rows, QUERY_ALL));
        rows.m_strFilter = "e_Id=" + std::to_string(damaged);
        rows.Requery();
        rows.Edit();
        rows.SetFieldValue("e_Datamap", CVariant(ByteArray{1, 2, 3, 4, 5}));
        rows.Update();
    }
    // A result that reads well but points past its message.
    const long astray = m_data.AddReply("astray@example.com", "short");
    {
        CQNParseInfo result;
        // The message has only 5 characters. The first span starts before it, the second starts
        // inside at 2 but runs on to 902, and the third starts far behind its end.
        for (const auto& [start, length] : {std::pair{-5, 3}, std::pair{2, 900}, std::pair{100000, 4}}) {
            auto field = std::make_unique<CQNParsedFieldInfo>();
            // The size is read before the field is added, so the names run from Q1 to Q3 and match
            // columns of the grid.
            field->m_name = "Q" + std::to_string(result.m_fields.GetSize() + 1);
            field->m_start = start;
            field->m_length = length;
            result.m_fields.Add(std::move(field));
        }
        CQNDataSet rows(&m_data.m_document.m_qnDoc.m_database);
        ASSERT_TRUE(m_data.m_document.m_qnDoc.OpenQuery(&rows, QUERY_ALL));
        rows.m_strFilter = "e_Id=" + std::to_string(astray);
        rows.Requery();
        rows.Edit();
        // Written by the real serializer, so loading succeeds and the bad positions reach the
        // views.
        rows.SetFieldValue("e_Datamap", CVariant(SaveObjectToBytes(result)));
        rows.Update();
    }
    CQNPaneDB& pane = m_data.OpenPane();
    // Deleted after the pane was opened, so the grid still has a row for a record that the table
    // has lost.
    m_data.Execute("DELETE FROM data WHERE e_Id = " + std::to_string(gone));

    ClickCell(1, Column("e_Addr"));
    // An id of 0 with empty views means no record; the views must not go on showing the one
    // selected before.
    EXPECT_EQ(pane.DataSet().m_e_Id, 0) << "no record is selected";
    EXPECT_EQ(pane.FieldList().topLevelItemCount(), 0);
    EXPECT_TRUE(pane.MessageView().toPlainText().isEmpty());
    EXPECT_FALSE(Model().flags(Model().index(1, Column("e_Addr"))) & Qt::ItemIsEditable);

    ClickCell(2, Column("Q2"));
    EXPECT_EQ(pane.DataSet().m_e_Id, damaged);
    EXPECT_FALSE(pane.ParseInfo().IsLoaded());
    EXPECT_TRUE(m_data.m_boxes.m_boxes.empty()) << "moving through the grid shows no box";
    // Without a parse result the fields are still listed; only the links into the message are
    // missing.
    EXPECT_NE(pane.FieldList().ItemOfField("Q2"), nullptr);

    // Each click asks the message view to select one of the three impossible spans, and the text
    // has to stay as it is.
    for (const char* field : {"Q1", "Q2", "Q3"}) {
        ClickCell(3, Column(field));
        EXPECT_TRUE(pane.ParseInfo().IsLoaded());
        EXPECT_EQ(pane.MessageView().toPlainText(), "short");
    }
}

TEST_F(DataPane, CopyPasteFindAndReplace)
{
    const long ann = m_data.AddRecipient("ann@example.com");
    const long zoe = m_data.AddReply("zoe@example.com", CDataPaneFixture::Reply({}));
    m_data.OpenPane();

    ClickCell(1, Column("e_Addr"));
    QTest::keyClick(Grid().viewport(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "zoe@example.com");
    ClickCell(0, Column("e_Name"));
    QTest::keyClick(Grid().viewport(), Qt::Key_V, Qt::ControlModifier);
    // The paste goes through the same path as typing, so the value is in the table and not only on
    // the screen.
    EXPECT_EQ(Text(m_data.Stored(ann, "e_Name")), "zoe@example.com");

    ClickCell(0, 0);
    // The search text is in lower case and the stored town begins with a capital, so the match
    // depends on ignoring case.
    EXPECT_TRUE(Grid().FindNext(QString::fromUtf8("besançon"), Qt::CaseInsensitive));
    EXPECT_EQ(Grid().currentIndex(), Model().index(1, Column("Q2")));
    // The only match is the current cell, so a second search reports nothing and does not find
    // that cell again.
    EXPECT_FALSE(Grid().FindNext(QString::fromUtf8("besançon"), Qt::CaseInsensitive));
    // The result is the number of cells changed. The capital is needed here, since this call
    // respects case.
    EXPECT_EQ(Grid().ReplaceAll(QString::fromUtf8("Besançon"), "Dijon", Qt::CaseSensitive), 1);
    EXPECT_EQ(Text(m_data.Stored(zoe, "Q2")), "Dijon");
}

TEST_F(DataPane, NavigationZoomSplitAndPrinting)
{
    for (int i = 0; i < 30; ++i)
        m_data.AddRecipient("user" + std::to_string(i) + "@example.com");
    CQNPaneDB& pane = m_data.OpenPane();
    auto* records = pane.findChild<QToolBar*>(QString::number(IDC_RECORD_BAR));
    ASSERT_NE(records, nullptr);
    // Finds the button by the command number kept in the action's data and clicks the button
    // itself, so the way from the tool bar to the pane is tested as well.
    const auto click = [&](int command) {
        QAction* action = nullptr;
        for (QAction* candidate : records->actions())
            if (candidate->data().toInt() == command)
                action = candidate;
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(records->widgetForAction(action), Qt::LeftButton);
    };
    click(ID_RECORD_LAST);
    EXPECT_EQ(Counter(), "30/30");
    EXPECT_EQ(pane.DataSet().m_e_Addr, "user29@example.com");
    click(ID_RECORD_PREV);
    EXPECT_EQ(Counter(), "29/30");
    click(ID_RECORD_FIRST);
    click(ID_RECORD_NEXT);
    EXPECT_EQ(Counter(), "2/30");

    // Every size splits the room evenly between the grid and the record views, and those one third to two thirds.
    for (const QSize size : {QSize(1100, 700), QSize(800, 900)}) {
        m_data.m_window->resize(size);
        // The splitters get their new sizes while events are handled, so the sizes are read only
        // after this.
        QApplication::processEvents();
        const QList<int> rows = pane.findChild<QSplitter*>("rows")->sizes();
        const QList<int> records = pane.findChild<QSplitter*>("records")->sizes();
        // The tolerances of 2 and 3 pixels allow for sizes that do not divide evenly.
        EXPECT_NEAR(rows[0], rows[1], 2);
        EXPECT_NEAR(records[1], 2 * records[0], 3);
    }

    const int zoom = Grid().Zoom();
    QTest::keyClick(Grid().viewport(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(Grid().Zoom(), zoom);
    QTest::keyClick(Grid().viewport(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Grid().Zoom(), 100);

    // Both halves show the same model, so a click in the second one has to move the pane's one
    // current record: row 4 is user4 and the counter shows 5/30.
    pane.SplitGrid(true);
    EXPECT_TRUE(pane.IsGridSplit());
    auto* second = pane.findChild<CQNDBView*>("grid1");
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second->viewport(), Qt::LeftButton, {},
                      second->visualRect(Model().index(4, GRID_ADDRESS)).center());
    EXPECT_EQ(pane.DataSet().m_e_Addr, "user4@example.com");
    EXPECT_EQ(Counter(), "5/30");

    const std::string pdf = m_data.m_home / "grid.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    Grid().clearSelection();
    Grid().Print(printer);
    std::ifstream file(pdf, std::ios::binary);
    // Filled with zero bytes, so a PDF that was not written leaves them in place and the
    // comparison fails. The check covers only the mark at the start of the file, not what was
    // drawn.
    std::string start(4, '\0');
    file.read(start.data(), 4);
    EXPECT_EQ(start, "%PDF");
}

} // namespace
