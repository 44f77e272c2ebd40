#pragma once
// The file dialogs that the engine asks for: titled with their prompt and filtered by a list in the form
// "Text|*.ext|...||", which becomes Qt's "Text (*.ext);;..." list. They open in the folder last used, at first
// in the user's documents (or home) folder, never in the directory the program happened to start in.

#include <optional>
#include <string>

class QString;
class QWidget;

enum FileDialogKind
{
    FILE_TO_OPEN,
    // Asks before replacing an existing file, and adds the first pattern's extension to a bare name.
    FILE_TO_SAVE,
};

// The Qt name filters of a "Text|pattern|...||" list; a text that already ends with its patterns in
// brackets is kept as it is.
QString ToQtFileFilter(const std::string& filter);

// The chosen path in the system's bytes; nothing when cancelled.
std::optional<std::string> AskFileName(QWidget* parent, FileDialogKind kind, const std::string& title,
                                       const std::string& filter, const std::string& suggestedName);
