#pragma once
// The grid's find and replace box: finds the next cell whose text holds the text, from the current cell on,
// row by row, and replaces it in one cell or in every cell that takes edits.

#include <QDialog>

class CQNDBView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CQNDBFindDialog : public QDialog
{
public:
    // What the box, and the status bar after Find Next, say when no further cell holds the text.
    static constexpr const char* NOT_FOUND = "The text was not found.";

    CQNDBFindDialog(CQNDBView& grid, QWidget* parent);

    // Shows the box for finding, or for finding and replacing.
    void ShowFor(bool replace);

    // Whether a text to find has been typed.
    bool HasText() const;
    // False when no further cell holds the text.
    bool OnFindNext();
    void OnReplace();
    void OnReplaceAll();

private:
    Qt::CaseSensitivity Sensitivity() const;

    CQNDBView& m_grid;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_replaceLabel;
    QCheckBox* m_matchCase;
    QPushButton* m_replaceButton;
    QPushButton* m_replaceAllButton;
    QLabel* m_result;
};
