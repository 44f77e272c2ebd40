#pragma once
// Find and Replace for the form editor: a small window beside it that looks for text from the caret onwards,
// and in replace mode puts other text in place of what it found. Markers are never found nor replaced.

#include <QDialog>
#include <QTextDocument>

class CFormEditView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CFormEditFindDialog : public QDialog
{
public:
    explicit CFormEditFindDialog(CFormEditView& editor);

    // Shows the window for finding, or with the replace fields.
    void Open(bool replace);
    // Selects the next match after the selection; false, after saying so, when there is none.
    bool FindNext();
    // Replaces the selected match and finds the next one.
    void ReplaceOne();
    // Replaces every match as one step that undo takes back; returns how many.
    int ReplaceAll();

private:
    // Match case and whole words, as the check boxes stand.
    QTextDocument::FindFlags SearchFlags() const;
    bool IsMatchSelected() const;

    CFormEditView& m_editor;
    QLineEdit* m_find;
    QLabel* m_replaceLabel;
    QLineEdit* m_replace;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
};
