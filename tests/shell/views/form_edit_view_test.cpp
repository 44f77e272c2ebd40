// The Edit pane driven as the operator drives it: keys and clicks on the real editor, its field list and the
// bar's controls, in a form window of the real program.

#include "shell/views/form_edit_view.h"

#include "engine/document/prefs.h"
#include "engine/document/quorin_doc.h"
#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/rich_edit.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "shell/views/form_edit_clipboard.h"
#include "shell/views/form_edit_list_view.h"
#include "shell/views/qn_pane_edit.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// Sets up the application, its documents and a visible main frame for each test, and offers
// helpers that click, type and read results. The usual course is NewForm(), input through Click(),
// Type() or Key(), then Settle(), then a look at the editor's targets or at Stored().
class FormEditor : public ::testing::Test
{
protected:
    FormEditor()
    {
        // Settings objects made from here on keep their user files in the temporary home and not
        // in the account of whoever runs the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
        m_app.SetDocumentManager(&m_documents);
        m_frame.show();
        // Keys reach the shortcuts of the active window only.
        m_frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    }

    // Finds the window by the document's address, not by title, since several new forms can be
    // open at once. Throwing ends the test at the first wrong assumption, where a null result
    // would have to be checked by each caller.
    CChildFrame& Window(const CQuorinDoc& document) const
    {
        for (CChildFrame* frame : m_documents.Frames())
            if (&frame->Document() == &document)
                return *frame;
        throw std::runtime_error("no window");
    }

    // A new form on its Edit pane.
    CQNPaneEdit& NewForm()
    {
        CQuorinDoc& document = *m_documents.NewDocument();
        return EditPane(document);
    }

    // Switches to the Edit pane and returns the pane the window holds afterwards. Take the new
    // reference after a switch and drop the old one, because the editor may have been rebuilt from
    // the stored form.
    CQNPaneEdit& EditPane(CQuorinDoc& document)
    {
        document.SwitchPane(PANE_EDIT);
        auto* pane = dynamic_cast<CQNPaneEdit*>(Window(document).CurrentPane());
        if (!pane)
            throw std::runtime_error("no Edit pane");
        return *pane;
    }

    // Looks first for a tool button whose object name is the command id, then for a tool bar
    // action with that id, and clicks the widget that shows the action. A disabled button is still
    // found and clicked without a failure, which the tests for locked forms rely on to show that
    // the click has no effect.
    static void Click(CQNPaneEdit& pane, int id)
    {
        if (auto* button = pane.findChild<QToolButton*>(QString::number(id))) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        for (auto* bar : pane.findChildren<CPaneToolBar*>())
            if (QAction* action = bar->ActionFor(id)) {
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }

    // The update pass that follows every change.
    static void Settle(CQNPaneEdit& pane) { pane.Editor().UpdateControls(); }

    // Suited to plain ASCII: keyClicks passes its characters through Latin-1, so text such as the
    // euro sign has to be sent as a key event of its own.
    static void Type(CQNPaneEdit& pane, const char* text) { QTest::keyClicks(&pane.Editor(), QString::fromUtf8(text)); }
    static void Key(CQNPaneEdit& pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&pane.Editor(), key, modifiers);
    }

    // "Colour?" with a question, then two indented responses, "Red" and "Blue".
    void WriteColourForm(CQNPaneEdit& pane)
    {
        // Leaves the template text "Colour?#", "  # Red", "  # Blue" with a two-character break
        // after the first two lines. Counted from 0, the markers stand at 7, 12 and 21: seven
        // letters, then 7 + 1 + 2 + 2 = 12, then 12 + 1 + 4 + 2 + 2 = 21. Other tests build on
        // these numbers.
        Type(pane, "Colour?");
        Click(pane, ID_INSERT_QUESTION);
        Key(pane, Qt::Key_Return);
        for (const char* colour : {" Red", " Blue"}) {
            Type(pane, "  ");
            // The first by its button, the second by its key.
            if (colour[1] == 'R')
                Click(pane, ID_INSERT_RESPONSE);
            else
                Key(pane, Qt::Key_R, Qt::AltModifier);
            Type(pane, colour);
            // Just the first response is followed by a break, so the form doesn't end in an empty
            // line.
            if (colour[1] == 'R')
                Key(pane, Qt::Key_Return);
        }
        Settle(pane);
    }

    // Has the window write the editor into the document and returns the document's own form, not a
    // copy. A reference kept from an earlier call therefore shows the newer content after the next
    // one.
    static CFormInfo& Stored(CQNPaneEdit& pane)
    {
        pane.Document().GetWindow()->StoreEditor();
        return pane.Document().m_qnDoc.m_formInfo;
    }

    // The targets that the markers of the clipboard carry.
    static std::vector<std::unique_ptr<CQNTarget>> ClipboardTargets()
    {
        // Decodes the clipboard the way a paste would see it and skips the pieces that are plain
        // text. The result is empty when the clipboard holds no form pieces.
        std::vector<std::unique_ptr<CQNTarget>> targets;
        const auto pieces = FormPiecesFromMime(*QApplication::clipboard()->mimeData());
        if (!pieces)
            return targets;
        for (const FormPiece& piece : *pieces)
            if (piece.marker) {
                CQuorinCntrItem item(std::make_unique<CMarkerObject>(*piece.marker));
                // The item lives just for this round of the loop, so the target has to be cloned
                // to outlast it.
                targets.push_back(CloneTarget(*item.GetTarget()));
            }
        return targets;
    }

    // Checks the kind before the cast, which has no check of its own; a missing target or a
    // response at that index ends the test with an exception.
    static const CQNQuestion& QuestionAt(const CQNPaneEdit& pane, int index)
    {
        const CQNTarget* target = pane.Editor().Targets().GetAt(index);
        if (!target || target->GetType() != TARGET_QUESTION)
            throw std::runtime_error("no question there");
        return static_cast<const CQNQuestion&>(*target);
    }

    CTempHome m_home;
    CNotifications m_boxes;
    // The order of these members matters: m_documents takes a reference to m_app, and m_frame is
    // made by it, so both have to come after it.
    CQuorinApp m_app;
    CFormDocuments m_documents{m_app};
    CMainFrame& m_frame = m_app.CreateMainFrame();
};

TEST_F(FormEditor, AWrittenFormStoresItsTemplateMessageAndFields)
{
    CQNPaneEdit& pane = NewForm();
    EXPECT_EQ(pane.Title(), "Form Edit");
    EXPECT_EQ(pane.Description(), "Design and edit form.");
    WriteColourForm(pane);
    EXPECT_TRUE(pane.Document().IsModified());

    // Everything selected: the type and delimiter reach every question and its responses.
    Key(pane, Qt::Key_A, Qt::ControlModifier);
    // The update pass lets the bar take up the new selection before the click below acts on it.
    Settle(pane);
    // The button ids run in the order of the enum, so the id of a type is the first id plus its
    // value. The delimiters work the same way.
    Click(pane, ID_QUESTION_TYPE_FIRST + QTYPE_MULTIPLE_CHOICE);
    Settle(pane);
    Click(pane, ID_DELIMITER_FIRST + DELIM_ANGLE);
    Settle(pane);

    const CFormInfo& form = Stored(pane);
    EXPECT_EQ(form.m_templateText, "Colour?#\r\n  # Red\r\n  # Blue");
    // In the mailed text the question's marker vanishes and each response becomes an answer field
    // in the chosen delimiter, two blanks wide. Line breaks are a single character here, but two
    // in the template.
    EXPECT_EQ(form.m_messageText, "Colour?\n  <  > Red\n  <  > Blue");
    const struct
    {
        TargetKind kind;
        std::string name;
        std::int32_t markerPos;
        std::int32_t textPos;
        std::string label;
    } expected[] = {
        {TARGET_QUESTION, "Q1", 7, 7, ""},
        {TARGET_RESPONSE, "Q1_1", 12, 12, "Red"},
        {TARGET_RESPONSE, "Q1_2", 21, 23, "Blue"},
    };
    // markerPos counts in the template, textPos in the mailed text. For "Red" the "<" is character
    // 10 of the mailed text, so 12 lies on the second blank inside the field; for "Blue" the "<"
    // is at 21, which gives 23.
    ASSERT_EQ(form.m_targets.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const CQNTarget& target = *form.m_targets.GetAt(i);
        const auto& row = expected[i];
        EXPECT_EQ(target.GetType(), row.kind) << i;
        EXPECT_EQ(target.GetName(), row.name) << i;
        EXPECT_EQ(target.m_markerPos, row.markerPos) << i;
        EXPECT_EQ(target.m_textPos, row.textPos) << i;
        EXPECT_EQ(target.m_label, row.label) << i;
    }
    const auto& question = static_cast<const CQNQuestion&>(*form.m_targets.GetAt(0));
    EXPECT_EQ(question.m_type, QTYPE_MULTIPLE_CHOICE);
    EXPECT_EQ(question.m_delimiter, DELIM_ANGLE);

    // Labels take their colours: responses dark blue.
    CFormEditView& editor = pane.Editor();
    // Program positions count a line break as two and Qt positions as one, so 15, the "e" of
    // "Red", is 14 for Qt.
    const int red = ToQtPosition(*editor.document(), 15);
    QTextCursor cursor(editor.document());
    // charFormat() describes the character before the cursor, hence the step past the one that is
    // meant.
    cursor.setPosition(red + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x00, 0x00, 0x80));

    // The field list shows the three fields; choosing the responses' rows selects their text.
    CFormEditListView& list = pane.FieldList();
    EXPECT_EQ(list.model()->rowCount(), 3);
    list.selectionModel()->select(QItemSelection(list.model()->index(1, 0), list.model()->index(2, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.selectionModel()->setCurrentIndex(list.model()->index(1, 0), QItemSelectionModel::NoUpdate);
    const QTextCursor selected = editor.textCursor();
    // The selection begins right behind the first response's marker at 12 and ends at 23, just
    // before the "B" of "Blue", with the second marker at 21 inside it.
    EXPECT_EQ(ToProgramPosition(*editor.document(), selected.selectionStart()), 13);
    EXPECT_EQ(ToProgramPosition(*editor.document(), selected.selectionEnd()), 23);
}

TEST_F(FormEditor, AFormComesBackWhole)
{
    CQNPaneEdit& pane = NewForm();
    WriteColourForm(pane);
    Key(pane, Qt::Key_A, Qt::ControlModifier);
    Settle(pane);
    Click(pane, ID_DELIMITER_FIRST + DELIM_BRACKET);
    Settle(pane);
    CQuorinDoc& document = pane.Document();
    const std::string path = m_home / "Colour.qnf";
    ASSERT_TRUE(document.OnSaveDocument(path));
    // Copies, since the document's strings are written again by later stores and go away with the
    // window.
    const std::string templateText = document.m_qnDoc.m_formInfo.m_templateText;
    const std::string messageText = document.m_qnDoc.m_formInfo.m_messageText;

    // Through the Preview pane and back: the editor is rebuilt from the stored form.
    document.SwitchPane(PANE_PREVIEW);
    CQNPaneEdit& again = EditPane(document);
    EXPECT_EQ(again.Editor().Targets().GetSize(), 3);
    EXPECT_FALSE(document.IsModified()) << "rebuilding the text changes nothing";

    // And from the file, in a window of its own.
    m_boxes.Answer(IDNO);
    // The answer is set beforehand, so a question about saving can't hold up the close.
    Window(document).parentWidget()->close();
    // Qt deletes a closed window later, through a posted event. Sending those events now makes
    // sure the old window is gone before the file is opened again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_app.OpenDocumentFile(path));
    CQNPaneEdit& opened = EditPane(*m_app.OpenDocuments().front());
    const CFormInfo& form = Stored(opened);
    // The texts are compared with those from before the save, and the delimiter and label below
    // with the editor's own targets, so both the stored form and the rebuilt markers are covered.
    EXPECT_EQ(form.m_templateText, templateText);
    EXPECT_EQ(form.m_messageText, messageText);
    EXPECT_EQ(form.m_messageText, "Colour?\n  [  ] Red\n  [  ] Blue");
    ASSERT_EQ(opened.Editor().Targets().GetSize(), 3);
    EXPECT_EQ(QuestionAt(opened, 0).m_delimiter, DELIM_BRACKET);
    EXPECT_EQ(opened.Editor().Targets().GetAt(2)->m_label, "Blue");
}

TEST_F(FormEditor, MarkersKeepTheirDefinitionsThroughUndoAndRedo)
{
    CQNPaneEdit& pane = NewForm();
    Type(pane, "Price ");
    Click(pane, ID_INSERT_QUESTION);
    Settle(pane);
    Click(pane, ID_QUESTION_TYPE_FIRST + QTYPE_CURRENCY);
    Settle(pane);
    // Confirms the type before the marker is deleted; otherwise the checks after the undo could
    // pass or fail for another reason.
    ASSERT_EQ(QuestionAt(pane, 0).m_type, QTYPE_CURRENCY);

    // The marker is selected and deleted, then brought back through the menu commands.
    Key(pane, Qt::Key_Left, Qt::ShiftModifier);
    Key(pane, Qt::Key_Delete);
    Settle(pane);
    // The target disappears together with its marker. Undo then has to restore a definition that
    // is no longer in the target list, so it must travel with the marker in the text.
    EXPECT_EQ(pane.Editor().Targets().GetSize(), 0);
    m_frame.OnCommand(ID_EDIT_UNDO);
    Settle(pane);
    ASSERT_EQ(pane.Editor().Targets().GetSize(), 1);
    EXPECT_EQ(QuestionAt(pane, 0).m_type, QTYPE_CURRENCY);
    m_frame.OnCommand(ID_EDIT_REDO);
    Settle(pane);
    EXPECT_EQ(pane.Editor().Targets().GetSize(), 0);
    // The same undo again, this time by the editor's key and not by the frame's command.
    Key(pane, Qt::Key_Z, Qt::ControlModifier);
    Settle(pane);
    ASSERT_EQ(pane.Editor().Targets().GetSize(), 1);
    EXPECT_EQ(QuestionAt(pane, 0).m_type, QTYPE_CURRENCY);
    EXPECT_EQ(Stored(pane).m_templateText, "Price #");
}

TEST_F(FormEditor, CopiedMarkersPasteWithTheirDefinitionsAlsoIntoAnotherForm)
{
    CQNPaneEdit& pane = NewForm();
    Type(pane, "Notes ");
    Click(pane, ID_INSERT_QUESTION);
    Settle(pane);
    Click(pane, ID_QUESTION_TYPE_FIRST + QTYPE_MEMO);
    Settle(pane);
    // The check box 1060 turns the default name off, after which the field 1056 takes a name. The
    // update passes in between let the bar follow the change.
    QTest::mouseClick(pane.findChild<QCheckBox*>(QStringLiteral("1060")), Qt::LeftButton);
    Settle(pane);
    QTest::keyClicks(pane.findChild<QLineEdit*>(QStringLiteral("1056")), QStringLiteral("Remarks"));
    Settle(pane);

    Key(pane, Qt::Key_A, Qt::ControlModifier);
    m_frame.OnCommand(ID_EDIT_COPY);
    // Moves to the end and drops the selection, so the paste adds a second line and doesn't
    // replace the first.
    Key(pane, Qt::Key_End, Qt::ControlModifier);
    Key(pane, Qt::Key_Return);
    Key(pane, Qt::Key_V, Qt::ControlModifier);
    Settle(pane);
    ASSERT_EQ(pane.Editor().Targets().GetSize(), 2);
    for (int i : {0, 1}) {
        EXPECT_EQ(QuestionAt(pane, i).m_type, QTYPE_MEMO) << i;
        // The pasted marker keeps the name it was copied with, even though the form then has two
        // questions called "Remarks".
        EXPECT_EQ(QuestionAt(pane, i).GetName(), "Remarks") << i;
    }
    EXPECT_EQ(Stored(pane).m_templateText, "Notes #\r\nNotes #");

    // Cut and pasted back elsewhere, as a drag moves it.
    Key(pane, Qt::Key_Home);
    Key(pane, Qt::Key_End, Qt::ShiftModifier);
    Key(pane, Qt::Key_X, Qt::ControlModifier);
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
    Key(pane, Qt::Key_V, Qt::ControlModifier);
    Settle(pane);
    // The break stays behind when the line is cut, which leaves an empty last line after the two
    // joined copies.
    EXPECT_EQ(Stored(pane).m_templateText, "Notes #Notes #\r\n");
    ASSERT_EQ(pane.Editor().Targets().GetSize(), 2);
    EXPECT_EQ(QuestionAt(pane, 0).m_type, QTYPE_MEMO);

    CQNPaneEdit& other = NewForm();
    // The clipboard still holds the cut line, so the second form receives a marker that was made
    // in the first.
    Key(other, Qt::Key_V, Qt::ControlModifier);
    Settle(other);
    ASSERT_EQ(other.Editor().Targets().GetSize(), 1);
    EXPECT_EQ(QuestionAt(other, 0).m_type, QTYPE_MEMO);
    EXPECT_EQ(QuestionAt(other, 0).GetName(), "Remarks");
    EXPECT_EQ(Stored(other).m_templateText, "Notes #");

    // Dragged there from the first form: dropped at the start of the text.
    QWidget* viewport = other.Editor().viewport();
    // The clipboard keeps ownership of this data and the events merely borrow it, so nothing may
    // be copied until the drop has been handled.
    const QMimeData* dragged = QApplication::clipboard()->mimeData();
    const QPoint start(2, 2);
    QDragEnterEvent enter(start, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    // A drop belongs to a drag that has entered the widget, so the enter event goes first, as Qt
    // would send it.
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(start, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    Settle(other);
    ASSERT_EQ(other.Editor().Targets().GetSize(), 2);
    EXPECT_EQ(QuestionAt(other, 0).m_type, QTYPE_MEMO);
    EXPECT_EQ(Stored(other).m_templateText, "Notes #Notes #");
}

TEST_F(FormEditor, ColouringLabelsAddsNoUndoSteps)
{
    // The same keys, once with an update pass after each and once with none until the end.
    const auto undoSteps = [this](bool settleEachKey) {
        CQNPaneEdit& pane = NewForm();
        Click(pane, ID_INSERT_QUESTION);
        Settle(pane);
        for (const char* word : {" How", " old", " are", " you?"}) {
            Type(pane, word);
            if (settleEachKey)
                Settle(pane);
        }
        Settle(pane);
        const QTextCursor label(pane.Editor().document()->findBlock(0));
        QTextCursor cursor = label;
        // Position 3 reads character 2, the "H": the marker is character 0 and the blank after it
        // character 1.
        cursor.setPosition(3);
        EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0x00, 0x80, 0x00)) << "questions are green";
        EXPECT_EQ(pane.Editor().Targets().GetAt(0)->m_label, "How old are you?");
        return pane.Editor().document()->availableUndoSteps();
    };
    EXPECT_EQ(undoSteps(true), undoSteps(false));
}

TEST_F(FormEditor, ChangingAQuestionsFieldsMarksTheFormAndReachesTheMarker)
{
    // Each case names the question type whose field it changes, performs the change, and gives a
    // check that is run twice: on the editor's target and on a copy of the marker from the
    // clipboard.
    const struct
    {
        const char* why;
        QuestionType type;
        std::function<void(CQNPaneEdit&)> change;
        std::function<void(const CQNQuestion&)> check;
    } cases[] = {
        {"name", QTYPE_SINGLE_CHOICE,
         [](CQNPaneEdit& pane) {
             QTest::mouseClick(pane.findChild<QCheckBox*>(QStringLiteral("1060")), Qt::LeftButton);
             Settle(pane);
             QLineEdit* name = pane.findChild<QLineEdit*>(QStringLiteral("1056"));
             // Selecting the old content first makes the typed text replace it, where it would
             // otherwise be added to it.
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Age"));
         },
         [](const CQNQuestion& question) {
             EXPECT_FALSE(question.m_bDefaultName);
             EXPECT_EQ(question.GetName(), "Age");
         }},
        {"width", QTYPE_TEXT,
         [](CQNPaneEdit& pane) {
             QLineEdit* width = pane.findChild<QLineEdit*>(QStringLiteral("1057"));
             width->selectAll();
             QTest::keyClicks(width, QStringLiteral("40"));
         },
         [](const CQNQuestion& question) { EXPECT_EQ(question.GetLength(), 40); }},
        {"decimals", QTYPE_FLOAT,
         [](CQNPaneEdit& pane) {
             auto* decimals = pane.findChild<QComboBox*>(QStringLiteral("1058"));
             decimals->lineEdit()->selectAll();
             QTest::keyClicks(decimals->lineEdit(), QStringLiteral("3"));
         },
         [](const CQNQuestion& question) { EXPECT_EQ(question.GetDecimals(), 3); }},
        {"default name", QTYPE_SINGLE_CHOICE,
         [](CQNPaneEdit& pane) {
             QTest::mouseClick(pane.findChild<QCheckBox*>(QStringLiteral("1060")), Qt::LeftButton);
         },
         [](const CQNQuestion& question) { EXPECT_FALSE(question.m_bDefaultName); }},
    };
    for (const auto& c : cases) {
        CQNPaneEdit& pane = NewForm();
        Click(pane, ID_INSERT_QUESTION);
        Settle(pane);
        Click(pane, ID_QUESTION_TYPE_FIRST + c.type);
        Settle(pane);
        // Inserting the question and setting its type have marked the form already, so the flag is
        // cleared to let the case's own change set it again.
        pane.Document().SetModifiedFlag(false);

        c.change(pane);
        // Tested before the update pass, so the change itself has to mark the document.
        EXPECT_TRUE(pane.Document().IsModified()) << c.why;
        Settle(pane);
        c.check(QuestionAt(pane, 0));
        // The marker itself carries the change: a copy of it holds the new value.
        Key(pane, Qt::Key_A, Qt::ControlModifier);
        Key(pane, Qt::Key_C, Qt::ControlModifier);
        const auto copied = ClipboardTargets();
        // The text is one marker and nothing else, so selecting the whole of it copies exactly one
        // target.
        ASSERT_EQ(copied.size(), 1u) << c.why;
        ASSERT_EQ(copied[0]->GetType(), TARGET_QUESTION);
        c.check(static_cast<const CQNQuestion&>(*copied[0]));
    }

    // Closing asks before the change is lost.
    CQuorinDoc& document = *m_app.OpenDocuments().back();
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(Window(document).SaveModified());
    ASSERT_FALSE(m_boxes.m_boxes.empty());
    EXPECT_EQ(m_boxes.m_boxes.back().text, "Save changes to Untitled?");
}

TEST_F(FormEditor, TextOutsideTheCodePageBecomesQuestionMarksAtOnce)
{
    CQNPaneEdit& pane = NewForm();
    // Typed as a keyboard layout delivers such characters: as text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                    QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac \xce\xa9"));
    // The event carries the text itself, so the euro and omega arrive as they are. The first has a
    // place in the code page, the second has none.
    QApplication::sendEvent(&pane.Editor(), &press);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(" \xe6\x97\xa5\xe6\x9c\xac ok"));
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    Key(pane, Qt::Key_V, Qt::ControlModifier);
    // One question mark stands for each character lost: one for the omega and two for the pair in
    // the pasted text.
    EXPECT_EQ(pane.Editor().toPlainText(), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac ? ?? ok"));
    // The form holds one byte per character, with 0xE9 for the accented e and 0x80 for the euro
    // sign, as in Windows-1252.
    EXPECT_EQ(Stored(pane).m_templateText, "Caf\xe9 \x80 ? ?? ok");
}

TEST_F(FormEditor, ALockedFormCanBeReadButNotChanged)
{
    CQNPaneEdit& pane = NewForm();
    Type(pane, "Age ");
    Click(pane, ID_INSERT_QUESTION);
    Settle(pane);
    CQuorinDoc& document = pane.Document();
    // Sets the flag directly, without the menu command, so the pane is asked for again below to
    // take the lock up.
    document.m_qnDoc.m_bLocked = true;
    CQNPaneEdit& locked = EditPane(document);
    Settle(locked);
    EXPECT_TRUE(locked.Editor().isReadOnly());
    EXPECT_EQ(locked.Editor().Targets().GetSize(), 1) << "the field list still shows the fields";
    for (const char* id : {"1000", "1001", "1056", "1057", "1058", "1060", "1112"})
        EXPECT_FALSE(locked.findChild<QWidget*>(QString::fromLatin1(id))->isEnabled()) << id;
    // Limited to the actions that carry data, where the bar keeps the command id; others in the
    // bar have no state to check.
    for (auto* bar : locked.findChildren<CPaneToolBar*>())
        for (QAction* action : bar->actions())
            if (action->data().isValid()) {
                EXPECT_FALSE(action->isEnabled()) << action->data().toInt();
            }
    // The disabled button and the read-only editor are tried as well as inspected; the stored text
    // has to stay as it was.
    Click(locked, ID_INSERT_QUESTION);
    Type(locked, "x");
    Settle(locked);
    EXPECT_EQ(Stored(locked).m_templateText, "Age #");
}

// Locked by the menu while the Edit pane shows, then through a box and the other panes: no control of the bar
// comes back, and a click on a type button leaves the question, and so its database column, as it was.
TEST_F(FormEditor, TheBarOfALockedFormStaysDisabledThroughBoxesAndPanes)
{
    CQNPaneEdit& pane = NewForm();
    Type(pane, "Age ");
    Click(pane, ID_INSERT_QUESTION);
    Settle(pane);
    CQuorinDoc& document = pane.Document();
    // Remembered as the question was created, so the test doesn't depend on what the default type
    // is.
    const int type = QuestionAt(pane, 0).m_type;
    // The document gets a file and a path before the lock command, so that it is no longer an
    // unnamed one. If locking fails even so, the assertion below prints the last box.
    ASSERT_TRUE(document.OnSaveDocument(m_home / "Age.qnf"));
    document.SetPathName(m_home / "Age.qnf");
    m_frame.OnCommand(ID_LOCK);
    ASSERT_TRUE(document.m_qnDoc.m_bLocked) << (m_boxes.m_boxes.empty() ? "no box" : m_boxes.m_boxes.back().text);
    const auto expectBarDisabled = [&](const char* moment) {
        CQNPaneEdit& locked = EditPane(document);
        // Lets pending events run first, since a delayed update might enable controls again after
        // the switch.
        QApplication::processEvents();
        for (auto* bar : locked.findChildren<CPaneToolBar*>())
            for (QAction* action : bar->actions())
                if (action->data().isValid()) {
                    EXPECT_FALSE(action->isEnabled()) << moment << ": " << action->data().toInt();
                    // The button is checked apart from its action: a tool button is a widget with
                    // an enabled state of its own, and the two can differ.
                    EXPECT_FALSE(bar->widgetForAction(action)->isEnabled()) << moment << ": " << action->data().toInt();
                }
        for (const char* id : {"1000", "1001", "1056", "1057", "1058", "1060", "1112"})
            EXPECT_FALSE(locked.findChild<QWidget*>(QString::fromLatin1(id))->isEnabled()) << moment << ": " << id;
        // With the question selected, as a click on it in the field list leaves it.
        Key(locked, Qt::Key_A, Qt::ControlModifier);
        Settle(locked);
        // Tries every type in the range, so at least one differs from the current type whenever
        // the range has more than one, and a click that got through would show.
        for (int id = ID_QUESTION_TYPE_FIRST; id <= ID_QUESTION_TYPE_LAST; ++id)
            Click(locked, id);
        Settle(locked);
        EXPECT_EQ(QuestionAt(locked, 0).m_type, type) << moment;
    };
    expectBarDisabled("locked");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorin"), QStringLiteral("3 addresses imported"),
                    QMessageBox::Ok, &m_frame);
    // show() returns at once, unlike exec(), so the checks can run while the box is up.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    expectBarDisabled("with a box up");
    box.accept();
    expectBarDisabled("after the box");
    // Leaves the Edit pane and comes back, once through each of the two other panes, because
    // returning could set the bar up anew without regard to the lock.
    for (int other : {PANE_PREVIEW, PANE_DATA}) {
        document.SwitchPane(other);
        expectBarDisabled("back from another pane");
    }
}

TEST_F(FormEditor, AMarkerThatDoesNotFitTheTextIsKeptAndReported)
{
    CQuorinDoc& document = *m_documents.NewDocument();
    CFormInfo& form = document.m_qnDoc.m_formInfo;
    // Position 2 is the "#" and fits, while position 0 is the "a" and doesn't. The second is
    // listed after the first although it comes earlier in the text.
    form.m_templateText = "ab#";
    for (std::int32_t position : {2, 0}) {
        auto question = std::make_unique<CQNQuestion>();
        question->m_markerPos = position;
        form.m_targets.Add(std::move(question));
    }
    // The targets were added straight to the form, so they have to be linked before the pane loads
    // it.
    form.LinkTargets();
    CQNPaneEdit& pane = EditPane(document);
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.m_boxes[0].text.find("Errors were encountered while loading this document.\nUse a backup copy "
                                           "or reinstall this program."),
              std::string::npos);
    EXPECT_EQ(pane.Editor().Targets().GetSize(), 2);
    // The stray marker isn't dropped but inserted at its position 0, and the fitting one moves
    // from 2 to 3 as a result.
    EXPECT_EQ(Stored(pane).m_templateText, "#ab#");
}

TEST_F(FormEditor, EditsBeforeMarkersMoveThemAlong)
{
    CQNPaneEdit& pane = NewForm();
    WriteColourForm(pane);
    // The marker positions as the editor's targets have them now, in program positions, where a
    // line break counts two.
    const auto positions = [&pane] {
        std::vector<std::int32_t> at;
        for (int i = 0; i < pane.Editor().Targets().GetSize(); ++i)
            at.push_back(pane.Editor().Targets().GetAt(i)->m_markerPos);
        return at;
    };
    // The cases build on each other, so their order matters. From 7, 12, 21 the five typed
    // characters give 12, 17, 26, and the break adds two more: 14, 19, 28.
    const struct
    {
        const char* why;
        std::function<void()> edit;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"typed at the start",
         [&] {
             Key(pane, Qt::Key_Home, Qt::ControlModifier);
             Type(pane, "Your ");
         },
         {12, 17, 26}},
        {"a line break counts two", [&] { Key(pane, Qt::Key_Return); }, {14, 19, 28}},
        {"removed again, with the blank before it",
         [&] {
             // The first Backspace removes the break, two positions, and the second the blank: 14
             // - 2 - 1 = 11.
             Key(pane, Qt::Key_Backspace);
             Key(pane, Qt::Key_Backspace);
         },
         {11, 16, 25}},
        {"a marker deleted",
         [&] {
             // End puts the cursor behind the marker at 11, and Backspace removes it. The two that
             // follow move up by one, from 16 and 25 to 15 and 24.
             Key(pane, Qt::Key_End);
             Key(pane, Qt::Key_Backspace);
         },
         {15, 24}},
        {"and brought back", [&] { Key(pane, Qt::Key_Z, Qt::ControlModifier); }, {11, 16, 25}},
    };
    for (const auto& c : cases) {
        c.edit();
        Settle(pane);
        // Checks the positions as they were followed through the edit, before a full scan could
        // correct them.
        EXPECT_EQ(positions(), c.expected) << c.why;
        // Scanning the whole text again finds them where they were followed to.
        pane.Editor().SyncTargets(true);
        EXPECT_EQ(positions(), c.expected) << c.why;
    }
    EXPECT_EQ(Stored(pane).m_templateText, "YourColour?#\r\n  # Red\r\n  # Blue");
}

TEST_F(FormEditor, TabsBecomeBlanksInTheMailedTextOnlyWhenTheSettingsSaySo)
{
    // Both directions are tested in a new form, so a setting that was ignored would fail one of
    // the two rounds.
    for (bool expand : {true, false}) {
        CQNPaneEdit& pane = NewForm();
        auto& outgoing = pane.Document().m_qnDoc.Settings<CPrefsOutgoing>(PREFS_OUTGOING);
        outgoing.m_bTabsToSpaces = expand;
        outgoing.m_tabSize = 4;
        Type(pane, "Name\t");
        Click(pane, ID_INSERT_RESPONSE);
        // Stored without an update pass before it: storing has to bring the texts up to date on
        // its own.
        const CFormInfo& form = Stored(pane);
        EXPECT_EQ(form.m_templateText, "Name\t#") << expand;
        // "Name" fills four columns and the tab size is 4, so the tab becomes four blanks. The
        // template keeps the tab either way, and the response, which belongs to no question, adds
        // nothing to the mailed text.
        EXPECT_EQ(form.m_messageText, expand ? "Name    " : "Name\t") << expand;
    }
}

TEST_F(FormEditor, FindAndReplaceLeaveTheMarkers)
{
    CQNPaneEdit& pane = NewForm();
    WriteColourForm(pane);
    Key(pane, Qt::Key_Home, Qt::ControlModifier);
    m_frame.OnCommand(ID_EDIT_REPLACE);
    // The dialog is a child of the pane and doesn't block, so the test can work in the dialog and
    // in the editor by turns.
    auto* dialog = pane.findChild<QDialog*>(QStringLiteral("findDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Replace");
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("findWhat")), QStringLiteral("r"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    // Counted from 0, "Colour" has its "r" at 5.
    EXPECT_EQ(ToProgramPosition(*pane.Editor().document(), pane.Editor().textCursor().selectionStart()), 5)
        << "the first r, in Colour";
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("replaceWith")), QStringLiteral("R"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("replaceAll")), Qt::LeftButton);
    Settle(pane);
    // The "R" of "Red" looks the same whether or not the search minds the case, so this result
    // doesn't settle that question.
    EXPECT_EQ(Stored(pane).m_templateText, "ColouR?#\r\n  # Red\r\n  # Blue");
    EXPECT_EQ(pane.Editor().Targets().GetSize(), 3);
    EXPECT_EQ(pane.Editor().Targets().GetAt(1)->m_label, "Red");
    // One step takes the whole replacement back.
    Key(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Stored(pane).m_templateText, "Colour?#\r\n  # Red\r\n  # Blue");

    // After the undo a search works again; the next one looks for a word the form doesn't have and
    // has to report it.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    dialog->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QStringLiteral("green"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("findNext")), Qt::LeftButton);
    ASSERT_FALSE(m_boxes.m_boxes.empty());
    EXPECT_EQ(m_boxes.m_boxes.back().text, "Cannot find the string 'green'.");
}

TEST_F(FormEditor, ANewTextSizeIsNoEditOfTheForm)
{
    CQNPaneEdit& pane = NewForm();
    WriteColourForm(pane);
    // Writing the form has marked it, so the flag is cleared and the undo steps are counted before
    // the size changes.
    pane.Document().SetModifiedFlag(false);
    const int undoSteps = pane.Editor().document()->availableUndoSteps();
    m_frame.OnCommand(ID_TEXT_SIZE_200);
    Settle(pane);
    EXPECT_FALSE(pane.Document().IsModified());
    // Fewer steps would be accepted; what must not happen is a further step that would undo the
    // size.
    EXPECT_LE(pane.Editor().document()->availableUndoSteps(), undoSteps) << "nothing to undo that was not typed";
    QTextCursor cursor(pane.Editor().document());
    cursor.setPosition(2);
    // Reads the second character, the one before the cursor, to see that the size has reached the
    // text itself.
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 15.0);
    EXPECT_EQ(Stored(pane).m_templateText, "Colour?#\r\n  # Red\r\n  # Blue");
    // Puts the normal size back, so that the larger one isn't left behind when the test ends.
    m_frame.OnCommand(ID_TEXT_SIZE_100);
}

// Global because a Qt message handler is a plain function and can't carry a fixture or a captured
// variable.
std::vector<std::string> g_warnings;

// Keeps warnings and discards other messages. It prints nothing, so it should be installed for as
// short a time as possible.
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.push_back(message.toStdString());
}

TEST_F(FormEditor, TabLeadsFromTheBarIntoTheText)
{
    // The list outlives a single test run, so what an earlier one left has to go.
    g_warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(KeepWarning);
    CQNPaneEdit& pane = NewForm();
    // The previous handler comes back before the first check, so a failure below can't leave this
    // one installed.
    qInstallMessageHandler(before);
    for (const std::string& warning : g_warnings)
        EXPECT_EQ(warning.find("setTabOrder"), std::string::npos) << warning;

    auto* insertQuestion = pane.findChild<QToolButton*>(QString::number(ID_INSERT_QUESTION));
    ASSERT_NE(insertQuestion, nullptr);
    // Focus is set directly, as if reached by Tab, and needs the window to be active, which the
    // fixture has waited for.
    insertQuestion->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), insertQuestion);
    // The bar's fields that a new form enables, then the text.
    QWidget* reached = nullptr;
    // Stops as soon as the editor is reached, because a further Tab there would be typed into the
    // text. The limit of eight ends the loop if the focus goes round without getting there.
    for (int tabs = 0; tabs < 8 && reached != &pane.Editor(); ++tabs) {
        // The key goes to whichever widget has the focus at that moment, so the test follows the
        // real tab order step by step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(pane.isAncestorOf(reached)) << "Tab left the pane for " << reached->metaObject()->className();
    }
    EXPECT_EQ(reached, &pane.Editor());
}

} // namespace
