// The form editor's share of the Edit pane: the field controls show what the selected fields hold, and their
// edits and commands reach the fields' markers.

#include "shell/views/form_edit_view.h"

#include "engine/document/quorin_doc.h"
#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/window_text.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/main_frame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>

namespace {

// Reads the leading number and ignores what follows: "12x" gives 12, while empty text or text that
// starts with a letter gives 0.
long DecimalValue(const QString& text)
{
    return std::strtol(text.toLatin1().constData(), nullptr, 10);
}

} // namespace

// Keeps the pane's controls, skipping those that are null, and connects each to its handler. The
// signals textEdited, clicked and activated come from the operator's actions, not from values set
// by code. Connections add up, so a second call with the same controls would run each handler
// twice per edit.
void CFormEditView::SetControls(const CFormEditControls& controls)
{
    m_controls = controls;
    if (m_controls.insertQuestion)
        connect(m_controls.insertQuestion, &QAbstractButton::clicked, this, [this] { OnCommand(ID_INSERT_QUESTION); });
    if (m_controls.insertResponse)
        connect(m_controls.insertResponse, &QAbstractButton::clicked, this, [this] { OnCommand(ID_INSERT_RESPONSE); });
    if (m_controls.name)
        connect(m_controls.name, &QLineEdit::textEdited, this, [this] { OnChangeName(); });
    if (m_controls.width)
        connect(m_controls.width, &QLineEdit::textEdited, this, [this] { OnChangeWidth(); });
    if (m_controls.decimals) {
        // A chosen entry passes its index as the number of decimals, and typed text passes the
        // number typed. The list must therefore begin at 0 and rise by one, so that entry 2 and a
        // typed "2" mean the same.
        connect(m_controls.decimals, &QComboBox::activated, this, [this](int index) { OnChangeDecimals(index); });
        if (QLineEdit* edit = m_controls.decimals->lineEdit())
            connect(edit, &QLineEdit::textEdited, this,
                    [this](const QString& text) { OnChangeDecimals(DecimalValue(text)); });
    }
    if (m_controls.defaultName)
        connect(m_controls.defaultName, &QCheckBox::clicked, this, [this] { OnDefaultName(); });
    if (m_controls.labelText)
        connect(m_controls.labelText, &QLineEdit::textEdited, this, [this] { OnChangeLabelText(); });
    for (CPaneToolBar* bar : {m_controls.fieldTools, m_controls.locationTools}) {
        if (!bar)
            continue;
        for (QAction* action : bar->actions()) {
            // Actions without a command id, such as separators, are passed over.
            if (!action->data().isValid())
                continue;
            // Every button shows whether the selection has its value, so every button can be checked.
            action->setCheckable(true);
            const int id = action->data().toInt();
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
    }
    ScheduleUpdate();
}

// The first and last selected question being the same one means that exactly one is selected. A
// null first question fails the test, so callers may dereference m_firstSelectedQuestion once this
// returns true.
bool CFormEditView::IsOneQuestionSelected() const
{
    return !IsLocked() && m_firstSelectedQuestion && m_firstSelectedQuestion == m_lastSelectedQuestion;
}

// Shows the selection in the controls and disables those that do not apply to it. Without a single
// selected question the name, width and decimals keep the value last shown, while the label text
// is cleared.
void CFormEditView::UpdateControls()
{
    // Comes before the selection members are read below, as it does in ChangeSelectedQuestions.
    SyncTargets(false);
    // The edit handlers return at once while this is set, so a value written here is not taken for
    // an edit and does not mark the document as modified.
    m_bShowingControls = true;
    const bool locked = IsLocked();
    const bool oneQuestion = IsOneQuestionSelected();
    CQNQuestion* question = oneQuestion ? m_firstSelectedQuestion : nullptr;
    for (QAbstractButton* button : {m_controls.insertQuestion, m_controls.insertResponse})
        if (button)
            button->setEnabled(!locked);
    if (QLineEdit* name = m_controls.name) {
        // A default name is shown but cannot be typed over until the operator clears the check
        // box.
        name->setEnabled(question && !question->m_bDefaultName);
        if (question)
            SetWindowTextIfChanged(*name, question->GetName());
    }
    if (QLineEdit* width = m_controls.width) {
        // A negative length disables the field. A length of 0 leaves it enabled but empty, and
        // from 1 on the number is shown.
        width->setEnabled(question && question->GetLength() >= 0);
        if (question) {
            const std::int32_t length = question->GetLength();
            SetWindowTextIfChanged(*width, length >= 1 ? Sprintf("%ld", static_cast<long>(length)) : std::string());
        }
    }
    if (QComboBox* decimals = m_controls.decimals) {
        decimals->setEnabled(question && question->GetDecimals() >= 0);
        // The list is left alone while the operator chooses from it.
        if (question && !decimals->view()->isVisible()) {
            // Negative decimals, which disable the list above, are shown as entry 0, since an
            // index of -1 would leave the list with no entry.
            const int index = std::max(question->GetDecimals(), 0);
            if (decimals->currentIndex() != index)
                decimals->setCurrentIndex(index);
        }
    }
    if (QCheckBox* defaultName = m_controls.defaultName) {
        defaultName->setEnabled(question != nullptr);
        if (question)
            defaultName->setChecked(question->m_bDefaultName);
    }
    if (CPaneToolBar* bar = m_controls.fieldTools) {
        // An id stands for the type at its distance from the first id, so the third id of the
        // range means type 2. A selection of mixed types can check several buttons. Delimiters and
        // text locations below work the same way.
        for (int id = ID_QUESTION_TYPE_FIRST; id <= ID_QUESTION_TYPE_LAST; ++id)
            if (QAction* action = bar->ActionFor(id)) {
                action->setEnabled(!locked);
                action->setChecked(m_types.Has(id - ID_QUESTION_TYPE_FIRST));
            }
        for (int id = ID_DELIMITER_FIRST; id <= ID_DELIMITER_LAST; ++id)
            if (QAction* action = bar->ActionFor(id)) {
                action->setEnabled(!locked);
                action->setChecked(m_delimiters.Has(id - ID_DELIMITER_FIRST));
            }
    }
    if (CPaneToolBar* bar = m_controls.locationTools)
        for (int id = ID_TEXT_LOCATION_FIRST; id <= ID_TEXT_LOCATION_LAST; ++id)
            if (QAction* action = bar->ActionFor(id)) {
                action->setEnabled(!locked);
                action->setChecked(m_labelModes.Has(id - ID_TEXT_LOCATION_FIRST));
            }
    if (QLineEdit* labelText = m_controls.labelText) {
        // One selected target is enough here, whether or not it is a question, provided that its
        // label mode is LABEL_MANUAL.
        const bool manual = !locked && m_firstSelected && m_firstSelected == m_lastSelected &&
                            m_firstSelected->m_labelMode == LABEL_MANUAL;
        labelText->setEnabled(manual);
        SetWindowTextIfChanged(*labelText, manual ? m_firstSelected->m_label : std::string());
    }
    m_bShowingControls = false;
    // The menus and the tool bar follow too: what can be undone, cut or pasted has changed with the text.
    if (theApp && theApp->MainFrame() && isVisible())
        theApp->MainFrame()->UpdateCommandStates();
}

// Applies the change to the questions from the first selected one up to the last selected target.
// The callback tells whether it altered its question: one true marks everything dirty, and a
// selection that already had the value marks nothing.
void CFormEditView::ChangeSelectedQuestions(const std::function<bool(CQNQuestion&)>& change)
{
    SyncTargets(false);
    CQNQuestion* question = nullptr;
    bool changed = false;
    // The null question makes NextQuestion start at the first selected one. The |= does not
    // short-circuit as || would, so the change still runs for the questions after one that has
    // changed.
    while (m_firstSelectedQuestion && NextQuestion(question, m_firstSelectedQuestion, m_lastSelected))
        changed |= change(*question);
    if (changed)
        m_dirty = DIRTY_ALL;
    ScheduleUpdate();
}

void CFormEditView::OnQuestionType(int type)
{
    ChangeSelectedQuestions(
        [type](CQNQuestion& question) { return question.SetType(static_cast<std::int16_t>(type)); });
}

void CFormEditView::OnDelimiter(int style)
{
    ChangeSelectedQuestions(
        [style](CQNQuestion& question) { return question.SetDelimiter(static_cast<std::int16_t>(style)); });
}

// Walks the targets and not just the questions, since the label mode belongs to the target.
// Otherwise it follows ChangeSelectedQuestions.
void CFormEditView::OnTextLocation(int mode)
{
    CQNTarget* target = nullptr;
    bool changed = false;
    while (m_firstSelected && NextTarget(target, m_firstSelected, m_lastSelected))
        changed |= target->SetLabelMode(static_cast<std::int16_t>(mode));
    if (changed)
        m_dirty = DIRTY_ALL;
    ScheduleUpdate();
}

// The common end of the edits to a single question. Handlers set the new value before calling it,
// because the scheduled update reads the question back into the controls.
void CFormEditView::QuestionEdited(CQNQuestion& question)
{
    // The marker keeps the new value and the field list shows it; closing the form asks to save it.
    question.SetFlags(CHANGED_DEFINITION);
    // Added to the bits already set, so work pending from an earlier change is kept.
    m_dirty |= DIRTY_RELABEL;
    m_document.SetModifiedFlag();
    ScheduleUpdate();
}

void CFormEditView::OnChangeName()
{
    if (m_bShowingControls || !IsOneQuestionSelected() || !m_controls.name)
        return;
    m_firstSelectedQuestion->m_customName = FromQString(m_controls.name->text());
    QuestionEdited(*m_firstSelectedQuestion);
}

void CFormEditView::OnChangeWidth()
{
    if (m_bShowingControls || !IsOneQuestionSelected() || !m_controls.width)
        return;
    // A cleared field reaches SetLength as 0, and UpdateControls shows a length of 0 as empty
    // text, so no "0" appears in a field the operator has just emptied.
    m_firstSelectedQuestion->SetLength(DecimalValue(m_controls.width->text()));
    QuestionEdited(*m_firstSelectedQuestion);
}

void CFormEditView::OnChangeDecimals(long decimals)
{
    if (m_bShowingControls || !IsOneQuestionSelected())
        return;
    m_firstSelectedQuestion->SetDecimals(decimals);
    QuestionEdited(*m_firstSelectedQuestion);
}

void CFormEditView::OnDefaultName()
{
    if (m_bShowingControls || !IsOneQuestionSelected() || !m_controls.defaultName)
        return;
    // The update that follows enables or disables the name field to match the box.
    m_firstSelectedQuestion->SetDefaultName(m_controls.defaultName->isChecked());
    QuestionEdited(*m_firstSelectedQuestion);
}

// Tests the same conditions under which UpdateControls enables the field, because the controls
// follow the selection only at the next update. The target need not be a question, so the edit
// sets its own flags and does not go through QuestionEdited.
void CFormEditView::OnChangeLabelText()
{
    if (m_bShowingControls || IsLocked() || !m_controls.labelText || !m_firstSelected ||
        m_firstSelected != m_lastSelected || m_firstSelected->m_labelMode != LABEL_MANUAL)
        return;
    m_firstSelected->m_label = FromQString(m_controls.labelText->text());
    m_firstSelected->SetFlags(CHANGED_LABEL);
    m_dirty |= DIRTY_RELABEL;
    ScheduleUpdate();
}
