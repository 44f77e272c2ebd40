/*
 * Maps texts with CR LF, LF or CR breaks onto QTextDocument blocks and back. InsertProgramText
 * notes each break's kind in the user state of the block before it; BreakBytes and BreakWidth read
 * it back, and the position mappings and GetRichEditTextRange rest on them. Other code that sets
 * user states on such a document would therefore shift its positions. Text is written under
 * CNoUndo and coloured by ColorQtRange. CTextEditRichText forwards to these functions and places
 * the caret.
 */
#include "foundation/ui/rich_edit.h"

#include "foundation/ui/qt_text.h"

#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

// What a block's break stands for, kept in the block before it. A block that never got a state (-1) ends with
// a CR LF, the program's own break.
enum BreakKind : int
{
    BREAK_LF = 1,
    BREAK_CR = 2,
};

constexpr char16_t OBJECT_CHARACTER = 0xFFFC;
constexpr const char* HIDDEN_HIGHLIGHT = "qnHiddenHighlight";
constexpr const char* HIDDEN_HIGHLIGHTED_TEXT = "qnHiddenHighlightedText";

bool HasBreak(const QTextBlock& block)
{
    // The last block ends the text, so it has no break and its break width is 0.
    return block.next().isValid();
}

std::string BreakBytes(const QTextBlock& block)
{
    if (!HasBreak(block))
        return {};
    switch (block.userState()) {
    case BREAK_LF:
        return "\n";
    case BREAK_CR:
        return "\r";
    default:
        return "\r\n";
    }
}

long BreakWidth(const QTextBlock& block)
{
    return static_cast<long>(BreakBytes(block).size());
}

// The block's characters without its break; objects read as blanks.
std::string BlockText(const QTextBlock& block)
{
    QString text = block.text();
    // One character replaces one, which keeps the block's length and with it the positions.
    text.replace(QChar(OBJECT_CHARACTER), QChar(u' '));
    return FromQString(text);
}

// Blocks and breaks of a program text, written at the cursor one piece at a time.
void InsertProgramText(QTextCursor& cursor, const std::string& text)
{
    // A text that ends in a break, such as "a\r\n", leaves an empty last block. Each call judges
    // its own text alone: a CR that ends one text and an LF that starts the next become two
    // breaks.
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t stop = text.find_first_of("\r\n", begin);
        const std::size_t end = stop == std::string::npos ? text.size() : stop;
        if (end > begin)
            cursor.insertText(ToQString(std::string_view(text).substr(begin, end - begin)));
        if (stop == std::string::npos)
            break;
        int kind = -1;
        std::size_t next = stop + 1;
        if (text[stop] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        else
            kind = text[stop] == '\n' ? BREAK_LF : BREAK_CR;
        // Taken before the split, because the kind belongs to the block in front of the break. The
        // new block starts without a state until a break follows it.
        QTextBlock block = cursor.block();
        cursor.insertBlock();
        block.setUserState(kind);
        cursor.block().setUserState(-1);
        begin = next;
    }
}

// Text edits cannot be made without an undo step, so while the program writes, the history is switched off;
// switching it back on starts it afresh.
class CNoUndo
{
public:
    explicit CNoUndo(QTextDocument& document) : m_document(document), m_enabled(document.isUndoRedoEnabled())
    {
        m_document.setUndoRedoEnabled(false);
    }
    // Puts back the earlier setting, so a document whose history was already off stays that way.
    ~CNoUndo() { m_document.setUndoRedoEnabled(m_enabled); }
    CNoUndo(const CNoUndo&) = delete;
    CNoUndo& operator=(const CNoUndo&) = delete;

private:
    QTextDocument& m_document;
    bool m_enabled;
};

// True when no fragment that overlaps the range lacks the colour, so also for a range of empty
// blocks. Text without a foreground brush counts as different, even if the default colour looks
// the same.
bool HasColor(const QTextDocument& document, int start, int end, const QColor& color)
{
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const QBrush brush = fragment.charFormat().foreground();
            if (brush.style() == Qt::NoBrush || brush.color() != color)
                return false;
        }
    }
    return true;
}

void ColorQtRange(QTextDocument& document, int start, int end, const QColor& color)
{
    // A range that already has the colour is left alone, so repeated colouring does not touch the
    // undo history.
    if (start >= end || HasColor(document, start, end, color))
        return;
    const bool modified = document.isModified();
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // Only the colour: a whole format would destroy embedded objects.
    QTextCharFormat format;
    format.setForeground(color);
    // Joining needs an existing step; undo then takes back the colour together with that step.
    // Without one, the colour is set with the history off, so that no step arises that would undo
    // only a colour.
    if (document.isUndoRedoEnabled() && document.availableUndoSteps() > 0) {
        cursor.joinPreviousEditBlock();
        cursor.mergeCharFormat(format);
        cursor.endEditBlock();
    } else {
        CNoUndo noUndo(document);
        cursor.mergeCharFormat(format);
    }
    document.setModified(modified);
}

} // namespace

QColor ColorFromRgbNumber(std::uint32_t colour)
{
    // 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

long ToProgramPosition(const QTextDocument& document, int qtPosition)
{
    // Qt's block length counts a break as one, so a CR LF adds 1 here and a single LF or CR adds
    // 0. In "ab\r\ncd" the c has Qt position 3: the first block ends at 3 and adds 1, which gives
    // 4.
    long extra = 0;
    // Blocks follow each other without gaps; adding up their lengths spares asking each for its position.
    int blockEnd = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        blockEnd += block.length();
        if (qtPosition < blockEnd)
            break;
        extra += BreakWidth(block) - 1;
    }
    return qtPosition + extra;
}

std::vector<long> ToProgramPositions(const QTextDocument& document, std::span<const int> ascending)
{
    std::vector<long> positions;
    positions.reserve(ascending.size());
    long extra = 0;
    QTextBlock block = document.begin();
    int blockEnd = block.isValid() ? block.length() : 0;
    for (int qtPosition : ascending) {
        // Block and sum carry over to the next position, which is why the input must ascend: a
        // smaller position later would keep the breaks counted for a larger one.
        while (block.isValid() && qtPosition >= blockEnd) {
            extra += BreakWidth(block) - 1;
            block = block.next();
            blockEnd += block.isValid() ? block.length() : 0;
        }
        positions.push_back(qtPosition + extra);
    }
    return positions;
}

int ToQtPosition(const QTextDocument& document, long position)
{
    long blockStart = 0;
    QTextBlock block = document.begin();
    for (; block.isValid(); block = block.next()) {
        const long length = block.length() - 1;
        // In "ab\r\ncd" position 2 stands before the break and gives Qt 2; 3, between CR and LF,
        // fails here and gives 2 through the check below; 4 starts the next block and gives 3.
        // Negative positions give 0.
        if (position <= blockStart + length)
            return block.position() + static_cast<int>(std::max(0L, position - blockStart));
        blockStart += length + BreakWidth(block);
        if (position < blockStart)
            return block.position() + static_cast<int>(length);
    }
    // Past the end, the last cursor position is used; it is one less than the count, because Qt
    // also counts the end of the final block.
    return std::max(0, document.characterCount() - 1);
}

long GetRichEditTextLength(const QTextEdit& control)
{
    const QTextDocument& document = *control.document();
    return ToProgramPosition(document, document.characterCount() - 1);
}

void SetRichEditText(QTextEdit& control, const std::string& text)
{
    QTextDocument& document = *control.document();
    CNoUndo noUndo(document);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // One block survives the removal and may still hold the state of an old break.
    cursor.block().setUserState(-1);
    InsertProgramText(cursor, text);
    control.setTextCursor(cursor);
}

void AppendRichEditText(std::string* log, QTextEdit* control, std::uint32_t colour, const std::string& text)
{
    // The log gets the text even when there is no control.
    if (log)
        *log += text;
    if (!control)
        return;
    QTextDocument& document = *control->document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    {
        // The scope closes before the colouring. Switching the history back on starts it empty, so
        // ColorQtRange finds no step to join and adds none.
        CNoUndo noUndo(document);
        InsertProgramText(cursor, text);
    }
    const int end = cursor.position();
    ColorQtRange(document, start, end, ColorFromRgbNumber(colour));
    QTextCursor selection(&document);
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    control->setTextCursor(selection);
}

void SetRichEditRangeColor(QTextEdit& control, long start, long end, std::uint32_t colour)
{
    QTextDocument& document = *control.document();
    // ToQtPosition limits both ends to the text; a range that is then empty or reversed changes
    // nothing.
    ColorQtRange(document, ToQtPosition(document, start), ToQtPosition(document, end), ColorFromRgbNumber(colour));
}

std::string GetRichEditTextRange(const QTextEdit& control, long start, long end)
{
    if (start >= end)
        return {};
    // For "ab\r\ncd" and the range 1 to 5, the first block gives "b\r\n"; the second starts at 4
    // and gives "c".
    std::string text;
    long blockStart = 0;
    for (QTextBlock block = control.document()->begin(); block.isValid() && blockStart < end; block = block.next()) {
        // Blocks before the range are only counted, as the positions count them.
        const long counted = block.length() - 1 + BreakWidth(block);
        if (blockStart + counted <= start) {
            blockStart += counted;
            continue;
        }
        const std::string blockText = BlockText(block) + BreakBytes(block);
        const long blockEnd = blockStart + static_cast<long>(blockText.size());
        if (blockEnd > start) {
            const long from = std::max(start, blockStart) - blockStart;
            const long to = std::min(end, blockEnd) - blockStart;
            text.append(blockText, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        }
        blockStart = blockEnd;
    }
    return text;
}

long GetRichEditCharFromPos(const QTextEdit& control, const QPoint& point)
{
    const QTextDocument& document = *control.document();
    // The scroll offsets turn the viewport point into document coordinates, which hitTest and the
    // block rectangles use.
    const QPointF documentPoint(point.x() + control.horizontalScrollBar()->value(),
                                point.y() + control.verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int position = layout->hitTest(documentPoint, Qt::FuzzyHit);
    if (position < 0)
        position = 0;
    const QTextBlock block = document.findBlock(position);
    if (block.isValid() && block.layout()) {
        const QPointF local = documentPoint - layout->blockBoundingRect(block).topLeft();
        const QTextLayout& lines = *block.layout();
        for (int i = 0; i < lines.lineCount(); ++i) {
            const QTextLine line = lines.lineAt(i);
            // Lines are tested from the top, so the first one whose lower edge lies below the
            // point is taken; the last line also takes points beneath it.
            if (local.y() < line.y() + line.height() || i == lines.lineCount() - 1) {
                // The character whose cell holds the point, not the gap nearest to it.
                position = block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
                break;
            }
        }
    }
    return ToProgramPosition(document, position);
}

void HideRichEditSelection(QTextEdit& control, bool hide)
{
    QPalette palette = control.palette();
    // The stored brush doubles as the mark of the hidden state. Without this check a second hide
    // would store the empty brushes and lose the real ones.
    const bool hidden = control.property(HIDDEN_HIGHLIGHT).isValid();
    if (hide && !hidden) {
        control.setProperty(HIDDEN_HIGHLIGHT, palette.brush(QPalette::Highlight));
        control.setProperty(HIDDEN_HIGHLIGHTED_TEXT, palette.brush(QPalette::HighlightedText));
        // A selection drawn with no brushes shows the text as it is.
        palette.setBrush(QPalette::Highlight, Qt::NoBrush);
        palette.setBrush(QPalette::HighlightedText, Qt::NoBrush);
        control.setPalette(palette);
    } else if (!hide && hidden) {
        palette.setBrush(QPalette::Highlight, control.property(HIDDEN_HIGHLIGHT).value<QBrush>());
        palette.setBrush(QPalette::HighlightedText, control.property(HIDDEN_HIGHLIGHTED_TEXT).value<QBrush>());
        // An invalid QVariant removes the property, which marks the highlight as shown again.
        control.setProperty(HIDDEN_HIGHLIGHT, QVariant());
        control.setProperty(HIDDEN_HIGHLIGHTED_TEXT, QVariant());
        control.setPalette(palette);
    }
}

long CTextEditRichText::GetTextLength() const
{
    return GetRichEditTextLength(m_control);
}

void CTextEditRichText::AppendText(std::uint32_t colour, const std::string& text)
{
    AppendRichEditText(nullptr, &m_control, colour, text);
}

std::string CTextEditRichText::GetTextRange(long start, long end) const
{
    return GetRichEditTextRange(m_control, start, end);
}

void CTextEditRichText::SetRangeColor(long start, long end, std::uint32_t colour)
{
    SetRichEditRangeColor(m_control, start, end, colour);
}

void CTextEditRichText::Clear()
{
    SetRichEditText(m_control, {});
}

void CTextEditRichText::SetCaret(long position)
{
    // A new cursor has no selection, so placing the caret also drops the selection the control
    // had.
    QTextCursor cursor(m_control.document());
    cursor.setPosition(ToQtPosition(*m_control.document(), position));
    m_control.setTextCursor(cursor);
}
