/*
 * Runs a directory-only QFileDialog with an extra status line and keeps the chosen folder as
 * system bytes. While the dialog is open, each change of the current entry updates both the folder
 * and the status line; once it closes, the result is settled from the accepted selection or put
 * back to the initial folder. The pointers to the dialog and label are valid only during that run.
 */
#include "foundation/ui/folder_browse_dialog.h"

#include "foundation/errors.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace {

// Counted in QString's UTF-16 units, without the dots: a text of 36 becomes 38 long, one of 35
// stays whole.
constexpr qsizetype STATUS_TEXT_LENGTH = 35;

} // namespace

CFolderBrowseDialog::CFolderBrowseDialog(std::string initialFolder, QWidget* owner)
    : m_owner(owner), m_initialFolder(std::move(initialFolder)), m_selectedFolder(m_initialFolder)
{
}

int CFolderBrowseDialog::DoModal()
{
    // Drops the result of an earlier run, so the same object can be shown again.
    m_selectedFolder = m_initialFolder;
    QFileDialog dialog(m_owner, QStringLiteral("Current Selection"));
    // Our own dialog, so that the status line below the folders can be shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The dialog is the parent and deletes the label when it leaves scope, which is why m_status
    // is cleared below.
    m_status = new QLabel(&dialog);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    // Using the row count as the row index adds a new last row, spanning all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(m_status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [this](const QString& folder) { OnSelChanged(folder); });
    m_dialog = &dialog;
    // Called after the label and m_dialog are set, as it uses both; an override can still adjust
    // the dialog before it is shown.
    OnInitialized();

    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList chosen = dialog.selectedFiles();
    m_dialog = nullptr;
    m_status = nullptr;
    if (!accepted || chosen.isEmpty() || chosen.front().isEmpty()) {
        // Folders passed over while browsing are not a choice.
        m_selectedFolder = m_initialFolder;
        return IDCANCEL;
    }
    m_selectedFolder = QFile::encodeName(chosen.front()).toStdString();
    return IDOK;
}

void CFolderBrowseDialog::OnInitialized()
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(m_initialFolder));
    // Without an initial folder the browser starts at the user's home, not wherever the program was started.
    if (m_dialog)
        m_dialog->setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
    SetStatusText(folder);
}

void CFolderBrowseDialog::OnSelChanged(const QString& folder)
{
    // Provisional while browsing: DoModal overwrites it on either outcome.
    m_selectedFolder = QFile::encodeName(folder).toStdString();
    SetStatusText(folder);
}

void CFolderBrowseDialog::SetStatusText(const QString& text)
{
    if (m_status)
        m_status->setText(ShortenStatusText(text));
}

QString CFolderBrowseDialog::ShortenStatusText(const QString& text)
{
    if (text.size() <= STATUS_TEXT_LENGTH)
        return text;
    return text.left(STATUS_TEXT_LENGTH) + QStringLiteral("...");
}
