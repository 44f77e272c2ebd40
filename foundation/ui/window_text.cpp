#include "foundation/ui/window_text.h"

#include "foundation/ui/qt_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

template <class Edit>
void SetEditText(Edit& edit, const QString& text)
{
    if (edit.toPlainText() == text)
        return;
    const QTextCursor old = edit.textCursor();
    edit.setPlainText(text);
    const int length = static_cast<int>(text.size());
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(std::min(old.anchor(), length));
    cursor.setPosition(std::min(old.position(), length), QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

} // namespace

void SetWindowTextIfChanged(QWidget& window, const std::string& text)
{
    const QString shown = ToQString(text);
    if (auto* line = qobject_cast<QLineEdit*>(&window)) {
        if (line->text() == shown)
            return;
        const int start = line->selectionStart();
        const int length = static_cast<int>(line->selectedText().size());
        const int caret = line->cursorPosition();
        line->setText(shown);
        if (start >= 0 && length > 0) {
            // The caret stays at the end of the selection where it was.
            if (caret == start)
                line->setSelection(start + length, -length);
            else
                line->setSelection(start, length);
        } else {
            line->setCursorPosition(caret);
        }
    } else if (auto* rich = qobject_cast<QTextEdit*>(&window)) {
        SetEditText(*rich, shown);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&window)) {
        SetEditText(*plain, shown);
    } else if (auto* label = qobject_cast<QLabel*>(&window)) {
        if (label->text() != shown)
            label->setText(shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&window)) {
        if (button->text() != shown)
            button->setText(shown);
    } else if (window.windowTitle() != shown) {
        window.setWindowTitle(shown);
    }
}
