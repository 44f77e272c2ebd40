/*
 * Turns filter lists into Qt name filters and runs one modal file dialog for each request. The
 * filter is read twice: as a whole for the choices offered, and its first pattern alone for the
 * extension that a bare saved name gets. An accepted choice updates the start folder that open and
 * save dialogs share; a cancelled one leaves it as it was.
 */
#include "shell/app/file_dialogs.h"

#include "foundation/ui/qt_text.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// "*.qnf" gives "qnf"; a pattern with wild cards in its extension gives none.
QString DefaultSuffix(const std::string& filter)
{
    const std::size_t first = filter.find('|');
    if (first == std::string::npos)
        return {};
    const std::size_t end = filter.find_first_of("|;", first + 1);
    // For "Forms|*.qnf;*.bak||" the slice runs from behind the first bar to the semicolon and
    // gives "*.qnf"; without a further separator it takes the rest of the string.
    const std::string pattern = filter.substr(first + 1, end == std::string::npos ? end : end - first - 1);
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return {};
    const std::string extension = pattern.substr(2);
    if (extension.find_first_of("*?") != std::string::npos)
        return {};
    return ToQString(extension);
}

// The folder of the last file chosen; where the next dialog opens.
QString g_lastFolder;

// Where a dialog opens: the folder last used, else the user's documents, else the home folder.
QString StartFolder()
{
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

} // namespace

QString ToQtFileFilter(const std::string& filter)
{
    QStringList parts = ToQString(filter).split('|');
    QStringList filters;
    // Steps through pairs of text and patterns. "Text|*.txt;*.csv||" splits into four parts, the
    // last two empty, so the second round stops and the result is "Text (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i];
        const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
        if (text.isEmpty() || patterns.isEmpty())
            break;
        filters << (text.endsWith('(' + patterns + ')') ? text : text + " (" + patterns + ')');
    }
    return filters.join(";;");
}

std::optional<std::string> AskFileName(QWidget* parent, FileDialogKind kind, const std::string& title,
                                       const std::string& filter, const std::string& suggestedName)
{
    QFileDialog dialog(parent, ToQString(title), StartFolder());
    dialog.setNameFilter(ToQtFileFilter(filter));
    if (kind == FILE_TO_SAVE) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(DefaultSuffix(filter));
        if (!suggestedName.empty())
            dialog.selectFile(ToQString(suggestedName));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    g_lastFolder = QFileInfo(chosen).absolutePath();
    // Encoded as Qt encodes file names for the system, so the bytes suit file calls outside Qt.
    return QFile::encodeName(chosen).toStdString();
}
