#pragma once
// The right of the Data pane's bottom row: the selected record's message. A parsed reply shows in gray, the
// part between its reply keys darker, and each answer in green at exactly its characters; the selected field's
// answer is selected. A record that was never parsed shows the message that it would be sent. Clicking into or
// before an answer selects that field in the pane; the mouse over a piece names it in the status bar.

#include "engine/processing/message_composer.h"
#include "foundation/ks_array.h"

#include <QTextEdit>

class CQNPaneDB;

class CQNDBMessageView : public QTextEdit
{
public:
    CQNDBMessageView(CQNPaneDB& pane, QWidget* parent);

    // The pane selected another record (HINT_RECORD) or field (HINT_FIELD).
    void OnPaneUpdate(int hint);
    // Takes the application's text size.
    void ApplyTextSize();
    // The labelled pieces of the text shown, in program positions.
    const CKSArray<CMessageSpan>& Spans() const { return m_spans; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ShowRecord();
    void SelectField();
    void OnCaretMoved();

    CQNPaneDB& m_pane;
    CKSArray<CMessageSpan> m_spans;
    bool m_updating = false;
};
