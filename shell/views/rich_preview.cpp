/*
 * A read-only text view that runs the copy, find and print commands and tells separately which
 * commands are enabled. Each mouse move is turned into a text position, looked up in the labelled
 * spans and shown in the status bar. The spans are only read here; whoever composes the text fills
 * them through the accessor.
 */
#include "shell/views/rich_preview.h"

#include "engine/document/quorin_doc.h"
#include "foundation/ui/rich_edit.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/views/print_text.h"

#include <QApplication>
#include <QInputDialog>
#include <QMouseEvent>

namespace {

constexpr const char* FIXED_FACE = "Courier New";
constexpr const char* PAGE_STYLE = "QTextEdit { background-color: #FFFFFF; color: #000000; "
                                   "selection-background-color: #3366CC; selection-color: #FFFFFF; }";

} // namespace

void SetMessagePage(QTextEdit& view)
{
    QFont face(FIXED_FACE);
    // The hint and the fixed pitch make Qt look for another typewriter face where the named one is
    // not installed, so columns still line up.
    face.setStyleHint(QFont::TypeWriter);
    face.setFixedPitch(true);
    view.document()->setDefaultFont(face);
    // The pieces are drawn in fixed colours chosen for a light page; the page stays light under any theme, also
    // one that the application's style sheet sets.
    view.setStyleSheet(PAGE_STYLE);
}

CQNRichPreview::CQNRichPreview(CQuorinDoc& owner, QWidget* parent) : QTextEdit(parent), m_document(owner)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(false);
    setMouseTracking(true);
    // Without tracking Qt reports moves only while a button is held. The viewport is the widget
    // that receives the mouse, so it needs the setting too.
    viewport()->setMouseTracking(true);

    SetMessagePage(*this);
    ApplyTextSize();
}

void CQNRichPreview::ApplyTextSize()
{
    if (theApp)
        theApp->ApplyTextSize(*this);
}

// Both ends of a span count as inside, and the first match wins: with spans 1 to 10 and 10 to 15,
// position 10 gives the first label. The scan ends when GetAt yields null past the last span.
std::string CQNRichPreview::SpanLabelAt(long position) const
{
    for (int i = 0; const CMessageSpan* span = m_spans.GetAt(i); ++i)
        if (span->m_start <= position && span->m_end >= position)
            return span->m_label;
    return {};
}

void CQNRichPreview::SetStatusText(const std::string& text)
{
    m_document.m_qnDoc.SetStatusText(text);
}

void CQNRichPreview::mouseMoveEvent(QMouseEvent* event)
{
    // One past the character under the mouse, as the spans count their ends.
    const long position = GetRichEditCharFromPos(*this, event->position().toPoint()) + 1;
    SetStatusText(SpanLabelAt(position));
    QTextEdit::mouseMoveEvent(event);
}

void CQNRichPreview::leaveEvent(QEvent* event)
{
    SetStatusText({});
    QTextEdit::leaveEvent(event);
}

bool CQNRichPreview::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT_COPY:
        copy();
        return true;
    case ID_EDIT_FIND:
        OnFind();
        return true;
    case ID_FILE_PRINT:
        PrintWithDialog(*document(), this);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        ShowPrintPreview(*document(), this);
        return true;
    case ID_FILE_PRINT_SETUP:
        ShowPrintSetup(this);
        return true;
    default:
        return false;
    }
}

bool CQNRichPreview::OnUpdateCommand(int id, CCommandState& state)
{
    switch (id) {
    case ID_EDIT_COPY:
        state.m_bEnabled = textCursor().hasSelection();
        return true;
    // The view claims these commands only to show them disabled; OnCommand has no case for them.
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_SPECIAL:
    case ID_EDIT_REPLACE:
    case ID_EDIT_UNDO:
        state.m_bEnabled = false;
        return true;
    case ID_EDIT_FIND:
        state.m_bEnabled = !document()->isEmpty();
        return true;
    // Claimed without touching the state, so printing keeps the enabled value the caller passed
    // in.
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT_SETUP:
        return true;
    default:
        return false;
    }
}

void CQNRichPreview::OnFind()
{
    bool accepted = false;
    const QString wanted =
        QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"), QLineEdit::Normal,
                              m_lastFind.isEmpty() ? textCursor().selectedText() : m_lastFind, &accepted);
    if (!accepted || wanted.isEmpty())
        return;
    // Kept only after an accepted, non-empty entry, so cancelling leaves the former text to be
    // offered next time. The selection is offered only while nothing has been searched for.
    m_lastFind = wanted;
    // From the caret on, then once more from the top; a text that is nowhere only beeps.
    if (find(wanted))
        return;
    // The search runs only forward, so the caret must go to the top first. If the second search
    // fails too, the caret stays there and the former selection is gone.
    QTextCursor top = textCursor();
    top.movePosition(QTextCursor::Start);
    setTextCursor(top);
    if (!find(wanted))
        QApplication::beep();
}
