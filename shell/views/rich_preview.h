#pragma once
// The read-only rich-text view that shows composed messages: a fixed-width face at the program's text size,
// dark text on a paper-white page whatever the desktop's theme, so that the pieces keep their colours. A view
// may record labelled spans of its text; while the mouse is over a span the form window's status bar names
// it. Being read-only it takes no paste and no drop; it finds, copies, prints and shows its print preview.

#include "engine/processing/message_composer.h"
#include "foundation/ks_array.h"
#include "shell/frames/command_target.h"

#include <QTextEdit>

#include <string>

class CQuorinDoc;

// Gives the view the fixed-width face in which composed messages line up, as in a plain mail reader, on a
// paper-white page whatever the theme, so that the pieces' fixed colours stay readable.
void SetMessagePage(QTextEdit& view);

class CQNRichPreview : public QTextEdit, public CCommandTarget
{
public:
    CQNRichPreview(CQuorinDoc& owner, QWidget* parent);

    CQuorinDoc& Document() const { return m_document; }
    // The spans that the last composition recorded, in the order of their pieces.
    CKSArray<CMessageSpan>& Spans() { return m_spans; }
    // The label of the first span that holds the character at the program's position, or "" for none.
    std::string SpanLabelAt(long position) const;
    // Shows the text in the form window's status bar, the progress unchanged.
    void SetStatusText(const std::string& text);
    // The program's text size, applied to all characters.
    void ApplyTextSize();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    // The label goes when the mouse leaves the text.
    void leaveEvent(QEvent* event) override;

private:
    // Asks for a text and selects its next place after the caret, going round to the top once.
    void OnFind();

    CQuorinDoc& m_document;
    CKSArray<CMessageSpan> m_spans;
    QString m_lastFind;
};
