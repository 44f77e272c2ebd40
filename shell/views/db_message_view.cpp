/*
 * Fills a read-only text view with the selected record's message and keeps the view's selection
 * and the pane's selected field in step in both directions. OnPaneUpdate rebuilds the text and its
 * spans in ShowRecord, unless only the field changed, and then has SelectField mark the answer; a
 * caret that the operator moves goes the other way, through OnCaretMoved to the pane. Both
 * directions set m_updating, which keeps one from setting off the other. Parse results and spans
 * count in program positions, which are converted wherever they meet a Qt cursor.
 */
#include "shell/views/db_message_view.h"

#include "engine/document/qn_doc.h"
#include "engine/document/quorin_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/rich_edit.h"
#include "shell/app/quorin_app.h"
#include "shell/views/qn_pane_db.h"
#include "shell/views/rich_preview.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::uint32_t MESSAGE_COLOUR = 0x808080;
constexpr std::uint32_t BODY_COLOUR = 0x202020;
constexpr std::uint32_t ANSWER_COLOUR = 0x00FF00;
// A span reaches past its answer on both sides, so that the mouse finds a short answer.
constexpr long SPAN_MARGIN = 2;

} // namespace

CQNDBMessageView::CQNDBMessageView(CQNPaneDB& pane, QWidget* parent) : QTextEdit(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("message"));
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    setMouseTracking(true);
    // A read-only view still shows where a click lands, so that picking an answer works.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    SetMessagePage(*this);
    ApplyTextSize();
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { OnCaretMoved(); });
}

void CQNDBMessageView::ApplyTextSize()
{
    if (theApp)
        theApp->ApplyTextSize(*this);
}

void CQNDBMessageView::OnPaneUpdate(int hint)
{
    // Filling the text and selecting an answer both move the caret, and OnCaretMoved may be what
    // led here. A nested call is dropped, so a clicked caret is not replaced by a selection of the
    // whole answer.
    if (m_updating)
        return;
    m_updating = true;
    if (hint != HINT_FIELD)
        ShowRecord();
    SelectField();
    m_updating = false;
}

void CQNDBMessageView::ShowRecord()
{
    HideRichEditSelection(*this, true);
    SetRichEditText(*this, {});
    // The old spans describe the old text. They go before the early return below, so that the
    // mouse finds no label when no record is shown.
    m_spans.SetSize(0);
    CQNDataSet& record = m_pane.DataSet();
    if (record.m_e_Id == 0 || !record.IsOpen()) {
        HideRichEditSelection(*this, false);
        return;
    }
    const CQNParseInfo& parsed = m_pane.ParseInfo();
    if (!parsed.IsLoaded()) {
        // Never parsed: the message that the record would be sent, for its own action when it is one to send.
        const long action = record.m_e_Action >= ACTION_INITIAL && record.m_e_Action <= ACTION_QUICK_MSG
                                ? record.m_e_Action
                                : ACTION_INITIAL;
        // The composer writes into the view through this wrapper and fills m_spans itself, so the
        // mouse finds labels here too although no parse result exists.
        CTextEditRichText view(*this);
        m_pane.Document().m_qnDoc.ComposeMessage(&record, &view, nullptr, static_cast<int>(action), true, &m_spans);
    } else {
        const std::string& message = record.m_e_Message;
        SetRichEditText(*this, message);
        const long length = static_cast<long>(message.size());
        // The colours go from the widest range to the narrowest, each painting over the one
        // before: all gray, then the body, then the answers. Another order would hide the answers.
        SetRichEditRangeColor(*this, 0, length, MESSAGE_COLOUR);
        CQNFormKey key;
        key.Locate(message);
        if (key.m_bodyStart > 0 && key.m_bodyLength > 0)
            SetRichEditRangeColor(*this, key.m_bodyStart, std::min(length, key.m_bodyStart + key.m_bodyLength),
                                  BODY_COLOUR);
        for (const CQNParsedFieldInfo* field : parsed.m_fields) {
            // A damaged result may point outside the message; only what lies inside is marked.
            const long start = std::clamp<long>(field->m_start, 0, length);
            const long end = std::clamp<long>(static_cast<long>(field->m_start) + field->m_length, start, length);
            // An answer at 10 with length 3 is coloured from 10 to 13 and gets the span 8 to 15.
            // In a message of 100, one at 95 with length 20 is cut to 95 to 100.
            auto span = std::make_unique<CMessageSpan>();
            span->m_start = static_cast<std::int32_t>(std::max<long>(0, start - SPAN_MARGIN));
            span->m_end = static_cast<std::int32_t>(std::min(length, end + SPAN_MARGIN));
            span->m_label = field->m_name;
            span->m_label2 = field->m_name;
            m_spans.Add(std::move(span));
            SetRichEditRangeColor(*this, start, end, ANSWER_COLOUR);
        }
    }
    QTextCursor caret = textCursor();
    caret.setPosition(0);
    setTextCursor(caret);
    HideRichEditSelection(*this, false);
}

void CQNDBMessageView::SelectField()
{
    const CQNParseInfo& parsed = m_pane.ParseInfo();
    const CQNParsedFieldInfo* field = nullptr;
    const QString wanted = ToQString(m_pane.SelectedField());
    if (parsed.IsLoaded())
        for (const CQNParsedFieldInfo* candidate : parsed.m_fields)
            if (ToQString(candidate->m_name).compare(wanted, Qt::CaseInsensitive) == 0) {
                field = candidate;
                break;
            }
    QTextCursor cursor = textCursor();
    if (!field) {
        // No answer to show: setting the position without KeepAnchor drops the old selection and
        // leaves the caret at its start.
        cursor.setPosition(cursor.selectionStart());
        setTextCursor(cursor);
        return;
    }
    const long start = std::max<long>(0, field->m_start);
    const long end = std::max(start, static_cast<long>(field->m_start) + field->m_length);
    // The character count includes the closing paragraph mark, so the last valid cursor position
    // is one less; an empty document gives 0.
    const int last = std::max(0, document()->characterCount() - 1);
    cursor.setPosition(std::clamp(ToQtPosition(*document(), start), 0, last));
    cursor.setPosition(std::clamp(ToQtPosition(*document(), end), 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CQNDBMessageView::OnCaretMoved()
{
    // Dragging out a selection also moves the caret, and must not switch the field.
    if (m_updating || textCursor().hasSelection() || !m_pane.ParseInfo().IsLoaded())
        return;
    const long caret = ToProgramPosition(*document(), textCursor().position());
    for (const CQNParsedFieldInfo* field : m_pane.ParseInfo().m_fields) {
        // Takes the first answer that ends at or after the caret, which relies on the fields being
        // in text order. With answers at 10 to 15 and 30 to 35, a caret at 12 picks the first, one
        // at 20 the second, and one at 36 changes nothing.
        if (static_cast<long>(field->m_start) + field->m_length >= caret) {
            m_updating = true;
            m_pane.SelectRecord(m_pane.DataSet().m_e_Id, field->m_name);
            m_updating = false;
            return;
        }
    }
}

void CQNDBMessageView::mouseMoveEvent(QMouseEvent* event)
{
    const long position = GetRichEditCharFromPos(*this, event->position().toPoint());
    std::string label;
    for (const CMessageSpan* span : m_spans)
        if (position >= span->m_start && position < span->m_end) {
            // The margins can make neighbouring spans overlap; the first one in the list wins.
            // With no span under the mouse the label stays empty and clears the status text.
            label = span->m_label;
            break;
        }
    m_pane.SetStatusText(label);
    QTextEdit::mouseMoveEvent(event);
}
