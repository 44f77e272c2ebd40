#pragma once
// The folder picker: the user chooses a folder, starting at an initial one, and sees the folder under the
// selection, shortened, below the tree. DoModal answers IDOK with the chosen folder in GetFolder, or IDCANCEL
// with GetFolder still the initial folder. Paths are the system's bytes.

#include <QString>

#include <string>

class QFileDialog;
class QLabel;
class QWidget;

class CFolderBrowseDialog
{
public:
    CFolderBrowseDialog(std::string initialFolder, QWidget* owner);
    virtual ~CFolderBrowseDialog() = default;
    CFolderBrowseDialog(const CFolderBrowseDialog&) = delete;
    CFolderBrowseDialog& operator=(const CFolderBrowseDialog&) = delete;

    virtual int DoModal();
    const std::string& GetFolder() const { return m_selectedFolder; }

    // More than 35 characters become the first 35 and "...".
    static QString ShortenStatusText(const QString& text);

protected:
    virtual void OnInitialized();
    virtual void OnSelChanged(const QString& folder);

    // The dialog while DoModal runs, else null.
    QFileDialog* m_dialog = nullptr;

private:
    void SetStatusText(const QString& text);

    QWidget* m_owner;
    std::string m_initialFolder;
    std::string m_selectedFolder;
    QLabel* m_status = nullptr;
};
