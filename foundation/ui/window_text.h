#pragma once
// Updating a control's text from the program without disturbing the user: the text is set only when it
// differs, and an edit field keeps its caret and selection, so a field updated while the user types stays usable.

#include <string>

class QWidget;

// Line and text edits, labels and buttons show the text; any other widget takes it as its window title.
void SetWindowTextIfChanged(QWidget& window, const std::string& text);
