/*
 * Checks the functions that let program code work on a QTextEdit in its own terms: one byte per
 * character, two positions for a CR LF, and colours as 0x00BBGGRR. Qt counts a line break as one
 * position, so the two counts drift apart by one with each CR LF, and positions must be converted
 * before they meet a QTextCursor. The tests also hold the rule that colouring and appending by the
 * program add no undo steps of their own. The last tests cover finding the character under a
 * point, writing through an interface, and hiding the selection.
 */
#include "foundation/ui/rich_edit.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// The steps that the user can undo, counted by undoing them all and redoing them again.
int UndoSteps(QTextDocument& document)
{
    // Redoing as many steps as were undone brings the text back, so counting does not disturb the
    // test that calls it.
    int steps = 0;
    for (; document.isUndoAvailable(); ++steps)
        document.undo();
    for (int i = 0; i < steps; ++i)
        document.redo();
    return steps;
}

// The colour of the character at a program position, as 0x00BBGGRR.
std::uint32_t ColorAt(const QTextEdit& edit, long position)
{
    QTextCursor cursor(edit.document());
    // A cursor reports the format of the character before it, so it must stand one past the
    // character asked for.
    cursor.setPosition(ToQtPosition(*edit.document(), position) + 1);
    const QColor color = cursor.charFormat().foreground().color();
    // Red goes into the lowest byte: pure red is 0x0000FF and pure blue is 0xFF0000.
    return static_cast<std::uint32_t>(color.red() | color.green() << 8 | color.blue() << 16);
}

TEST(RichEdit, PositionsCountCrLfAsTwoAndAccentsAsOne)
{
    // 'é' and '€' are one byte each in the program's texts.
    const std::string text = "Name: Ren\xe9\r\nPrice \x80 5\r\n\r\nEnd";
    QTextEdit edit;
    SetRichEditText(edit, text);
    EXPECT_EQ(edit.document()->blockCount(), 4);
    EXPECT_EQ(GetRichEditTextLength(edit), static_cast<long>(text.size()));
    EXPECT_EQ(GetRichEditTextRange(edit, 0, static_cast<long>(text.size())), text);

    // The end is exclusive: 6 to 10 holds four characters. An end past the text is cut to it, and
    // an end before the start gives an empty text.
    const struct
    {
        long start;
        long end;
        std::string range;
    } cases[] = {
        {6, 10, "Ren\xe9"},   {9, 12, "\xe9\r\n"}, {12, 19, "Price \x80"},
        {21, 25, "\r\n\r\n"}, {25, 28, "End"},     {25, 100, "End"},
        {5, 5, ""},           {7, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRichEditTextRange(edit, c.start, c.end), c.range) << c.start << ".." << c.end;

    // Program and Qt positions map both ways, character by character.
    for (long position = 0; position <= static_cast<long>(text.size()); ++position) {
        // No Qt position lies between CR and LF, so a program position there cannot come back
        // unchanged. Here 10 is the CR and 11 is skipped; 12, where "Price" begins, is position 11
        // in Qt.
        if (position > 0 && text[static_cast<std::size_t>(position - 1)] == '\r')
            continue; // inside a CR LF
        EXPECT_EQ(ToProgramPosition(*edit.document(), ToQtPosition(*edit.document(), position)), position);
    }
}

TEST(RichEdit, SingleBreaksKeepTheirBytes)
{
    const std::string text = "a\nb\r\nc\rd";
    QTextEdit edit;
    SetRichEditText(edit, text);
    // A lone LF or CR counts as one position and a CR LF as two: four letters and 1 + 2 + 1 for
    // the breaks make 8. The document must therefore remember which break each line had.
    EXPECT_EQ(GetRichEditTextLength(edit), 8);
    EXPECT_EQ(GetRichEditTextRange(edit, 0, 8), text);
    EXPECT_EQ(GetRichEditTextRange(edit, 2, 6), "b\r\nc");

    // A break typed by the user is the program's CR LF.
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("e"));
    EXPECT_EQ(GetRichEditTextRange(edit, 0, 100), text + "\r\ne");
}

TEST(RichEdit, AppendColoursOnlyTheNewTextAndLeavesItSelected)
{
    QTextEdit edit;
    std::string log;
    AppendRichEditText(&log, &edit, 0x000000, "Dear Smith,\r\n");
    AppendRichEditText(&log, &edit, 0x0000FF, "Q1 <  >");
    // Without an edit control the text still goes into the log, so from here on the log is longer
    // than the control's text.
    AppendRichEditText(&log, nullptr, 0x00FF00, "\r\n");
    EXPECT_EQ(log, "Dear Smith,\r\nQ1 <  >\r\n");
    EXPECT_EQ(GetRichEditTextRange(edit, 0, 100), "Dear Smith,\r\nQ1 <  >");

    EXPECT_EQ(ColorAt(edit, 0), 0x000000u);
    EXPECT_EQ(ColorAt(edit, 13), 0x0000FFu);
    EXPECT_EQ(ColorAt(edit, 19), 0x0000FFu);
    const QTextCursor selection = edit.textCursor();
    // "Dear Smith," and its CR LF take 13 positions and the second text takes 7, so the selection
    // runs from 13 to 20.
    EXPECT_EQ(ToProgramPosition(*edit.document(), selection.selectionStart()), 13);
    EXPECT_EQ(ToProgramPosition(*edit.document(), selection.selectionEnd()), 20);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

TEST(RichEdit, ColouringAddsNoUndoStepAndKeepsObjects)
{
    QTextEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    SetRichEditText(edit, "Age: years");
    SetRichEditRangeColor(edit, 0, 4, 0x008000);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    // A marker object after the label, as the editor embeds them.
    QTextCharFormat marker;
    marker.setObjectType(QTextFormat::UserObject + 1);
    marker.setProperty(QTextFormat::UserProperty, QStringLiteral("question bytes"));
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(4);
        // The object takes one position, right after "Age:", and carries its data in its character
        // format. Whatever colours it must keep the rest of that format.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), marker);
    }
    // The user types into the label; the label is coloured again.
    QTextCursor caret(edit.document());
    caret.setPosition(2);
    edit.setTextCursor(caret);
    QTest::keyClicks(&edit, "g");
    const int steps = UndoSteps(*edit.document());
    // With no step to undo, the comparison after the colouring would prove nothing.
    ASSERT_GT(steps, 0);
    edit.document()->setModified(false);
    SetRichEditRangeColor(edit, 0, 5, 0x008000);
    EXPECT_EQ(UndoSteps(*edit.document()), steps);

    // The program inserts a word and colours the longer label: the colour joins the insertion's step.
    {
        // A new cursor stands at position 0, so the word goes in front of the label. The label
        // then fills 0 to 10, and the object moves to position 10.
        QTextCursor cursor(edit.document());
        cursor.beginEditBlock();
        cursor.insertText(QStringLiteral("Your "));
        cursor.endEditBlock();
    }
    const int withWord = UndoSteps(*edit.document());
    // The range runs past the label on purpose, over the object at 10 and the blank at 11. Setting
    // a whole new format here, instead of only the colour, would destroy the object.
    SetRichEditRangeColor(edit, 0, 12, 0x008000);
    EXPECT_EQ(UndoSteps(*edit.document()), withWord);
    EXPECT_TRUE(edit.document()->isModified());
    EXPECT_EQ(ColorAt(edit, 0), 0x008000u);
    EXPECT_EQ(ColorAt(edit, 11), 0x008000u);

    QTextCursor object(edit.document());
    // Standing at 11, the cursor reports the format of the object at 10.
    object.setPosition(11);
    EXPECT_EQ(object.charFormat().objectType(), QTextFormat::UserObject + 1);
    EXPECT_EQ(object.charFormat().property(QTextFormat::UserProperty).toString(), QStringLiteral("question bytes"));
    // The object reads as a blank, so that labels around it trim it away.
    EXPECT_EQ(GetRichEditTextRange(edit, 0, 17), "Your Agge:  years");

    // Colouring without a change of text leaves the modified flag alone.
    edit.document()->setModified(false);
    SetRichEditRangeColor(edit, 12, 17, 0x800000);
    EXPECT_FALSE(edit.document()->isModified());
    EXPECT_EQ(ColorAt(edit, 12), 0x800000u);

    // One undo takes the word and its colour back.
    edit.document()->undo();
    EXPECT_EQ(GetRichEditTextRange(edit, 0, 12), "Agge:  years");
}

TEST(RichEdit, CharFromPosFindsTheCharacterUnderThePoint)
{
    QTextEdit edit;
    edit.resize(400, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // The literal is split because a hex escape takes every hex digit that follows: unsplit,
    // "\xe9f" would be read as one escape.
    SetRichEditText(edit, "abc\r\nd\xe9"
                          "f\r\nghi");
    for (const long position : {0L, 2L, 5L, 6L, 7L, 10L}) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(ToQtPosition(*edit.document(), position));
        const QRect left = edit.cursorRect(cursor);
        cursor.movePosition(QTextCursor::NextCharacter);
        const QRect right = edit.cursorRect(cursor);
        const int y = left.center().y();
        // Both halves of the character's cell name the character.
        EXPECT_EQ(GetRichEditCharFromPos(edit, QPoint(left.x() + 1, y)), position) << position;
        EXPECT_EQ(GetRichEditCharFromPos(edit, QPoint(right.x() - 1, y)), position) << position;
    }
}

TEST(RichEdit, CharFromPosReachesPastSixteenBits)
{
    QTextEdit edit;
    edit.resize(400, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Long messages run past 65,535 characters; the character under the mouse must not wrap round.
    const std::string text = std::string(70000, 'a') + "\r\nbcd";
    SetRichEditText(edit, text);
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    // The cursor's rectangle is relative to the viewport, so the end must be scrolled into view
    // before its position is used as a point.
    edit.ensureCursorVisible();
    const QRect end = edit.cursorRect(cursor);
    // The letters a fill 0 to 69999 and the CR LF takes the next two, so b is 70002 and d is
    // 70004. Cut to 16 bits, that would be 4468.
    EXPECT_EQ(GetRichEditCharFromPos(edit, QPoint(end.x() - 1, end.center().y())), 70004);
}

TEST(RichEdit, EngineWritesThroughTheInterface)
{
    QTextEdit edit;
    CTextEditRichText control(edit);
    RichText& text = control;
    text.AppendText(0x000000, "old");
    text.Clear();
    EXPECT_EQ(text.GetTextLength(), 0);

    const long start = text.GetTextLength();
    text.AppendText(0x00FF00, "\r\nPlease don't remove this...");
    // The CR LF counts 2 and the sentence 27. As the text was cleared first, "KEY" then lies from
    // 29 to 32.
    EXPECT_EQ(text.GetTextLength() - start, 29);
    text.AppendText(0x000000, "KEY\r\n");
    text.SetRangeColor(29, 32, 0x202020);
    EXPECT_EQ(text.GetTextRange(29, 32), "KEY");
    EXPECT_EQ(ColorAt(edit, 29), 0x202020u);
    text.SetCaret(0);
    // Placing the caret must also drop any selection that appending left behind.
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_EQ(edit.textCursor().position(), 0);
}

TEST(RichEdit, HiddenSelectionStaysAndShowsAgain)
{
    QTextEdit edit;
    SetRichEditText(edit, "selected words");
    QTextCursor cursor(edit.document());
    cursor.setPosition(0);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    const QBrush highlight = edit.palette().brush(QPalette::Highlight);

    // Hiding twice must not take the hidden brush for the original one: a single call to show has
    // to bring the real highlight back.
    HideRichEditSelection(edit, true);
    HideRichEditSelection(edit, true);
    EXPECT_EQ(edit.palette().brush(QPalette::Highlight).style(), Qt::NoBrush);
    // Only the highlight goes; the selected range itself stays.
    EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("selected"));
    HideRichEditSelection(edit, false);
    EXPECT_EQ(edit.palette().brush(QPalette::Highlight), highlight);
}

} // namespace
