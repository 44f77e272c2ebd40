/*
 * Builds the find and replace window and runs its searches straight on the editor's document,
 * reading the check boxes at each press. No search state is kept here: the editor's selection is
 * the place reached, so the operator may move the caret between two presses and the search goes on
 * from there. FindNext selects a match, ReplaceOne overwrites a selected match and calls FindNext,
 * and ReplaceAll goes through the text with cursors of its own.
 */
#include "shell/views/form_edit_find_dialog.h"

#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"
#include "shell/views/form_edit_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr const char* NOT_FOUND = "Cannot find the string '%s'.";

} // namespace

// The editor is the Qt parent and deletes the dialog with itself, so m_editor needs no check for a
// closed editor.
CFormEditFindDialog::CFormEditFindDialog(CFormEditView& editor) : QDialog(&editor), m_editor(editor)
{
    setObjectName(QStringLiteral("findDialog"));
    auto* fields = new QGridLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findWhat"));
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(m_find);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceWith"));
    m_replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    m_replaceLabel->setBuddy(m_replace);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    fields->addWidget(m_wholeWord, 2, 0, 1, 2);
    fields->addWidget(m_matchCase, 3, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    auto* findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setObjectName(QStringLiteral("findNext"));
    findNext->setDefault(true);
    m_replaceButton = new QPushButton(QStringLiteral("&Replace"), this);
    m_replaceButton->setObjectName(QStringLiteral("replace"));
    m_replaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
    m_replaceAllButton->setObjectName(QStringLiteral("replaceAll"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* button : {findNext, m_replaceButton, m_replaceAllButton, cancel})
        buttons->addWidget(button);
    buttons->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->addLayout(fields, 1);
    row->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { ReplaceOne(); });
    connect(m_replaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_find, &QLineEdit::textChanged, this, [findNext, this](const QString& text) {
        for (QPushButton* button : {findNext, m_replaceButton, m_replaceAllButton})
            button->setEnabled(!text.isEmpty());
    });
    // textChanged is not sent for a field that starts empty, so the first state is set by hand.
    findNext->setEnabled(false);
    m_replaceButton->setEnabled(false);
    m_replaceAllButton->setEnabled(false);
}

void CFormEditFindDialog::Open(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_replaceLabel, m_replace, m_replaceButton, m_replaceAllButton})
        widget->setVisible(replace);
    const QString selected = m_editor.textCursor().selectedText();
    // selectedText marks a paragraph break with U+2029; a selection across paragraphs would not
    // fit the one-line field, so the former search text stays.
    if (!selected.isEmpty() && !selected.contains(QChar(u'\u2029')))
        m_find->setText(selected);
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

bool CFormEditFindDialog::FindNext()
{
    const QTextDocument::FindFlags flags = SearchFlags();
    QTextDocument& document = *m_editor.document();
    // Given a cursor with a selection, find starts at the selection's end, so the match already
    // selected is not found again here.
    QTextCursor found = document.find(m_find->text(), m_editor.textCursor(), flags);
    if (found.isNull()) {
        // Once more from the top, as far as the caret.
        found = document.find(m_find->text(), 0, flags);
        // The sole match, selected at 10 to 13, is found again from the top and ends at 13, not
        // beyond it, so it counts as found. A match ending past the selection is left out.
        if (!found.isNull() && found.selectionEnd() > m_editor.textCursor().selectionEnd())
            found = QTextCursor();
    }
    if (found.isNull() && !IsMatchSelected()) {
        NotifyUser(Sprintf(NOT_FOUND, FromQString(m_find->text())), MB_ICONINFORMATION);
        return false;
    }
    if (!found.isNull())
        m_editor.setTextCursor(found);
    return !found.isNull();
}

QTextDocument::FindFlags CFormEditFindDialog::SearchFlags() const
{
    QTextDocument::FindFlags flags;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (m_wholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

bool CFormEditFindDialog::IsMatchSelected() const
{
    const QString selected = m_editor.textCursor().selectedText();
    return !selected.isEmpty() &&
           selected.compare(m_find->text(), m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void CFormEditFindDialog::ReplaceOne()
{
    if (m_editor.isReadOnly())
        return;
    // With no match selected the press only finds; the next press replaces what was found.
    if (IsMatchSelected()) {
        QTextCursor cursor = m_editor.textCursor();
        // The round trip turns characters outside the program's code page into what it can keep,
        // as InCodePage does in the editor. Inserting over the selection leaves the cursor behind
        // the new text, where FindNext goes on.
        cursor.insertText(ToQString(FromQString(m_replace->text())));
        m_editor.setTextCursor(cursor);
    }
    FindNext();
}

int CFormEditFindDialog::ReplaceAll()
{
    if (m_editor.isReadOnly() || m_find->text().isEmpty())
        return 0;
    const QTextDocument::FindFlags flags = SearchFlags();
    QTextDocument& document = *m_editor.document();
    const QString replacement = ToQString(FromQString(m_replace->text()));
    QTextCursor edit(&document);
    // An edit block belongs to the document, so the changes made through the found cursors join
    // this one undo step.
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = document.find(m_find->text(), 0, flags); !found.isNull();
         found = document.find(m_find->text(), found, flags)) {
        // insertText leaves the cursor behind the replacement, so replaced text is not searched
        // again: a to aa turns aba into aabaa with a count of 2 and does not run on for ever.
        found.insertText(replacement);
        ++count;
    }
    edit.endEditBlock();
    if (count == 0)
        NotifyUser(Sprintf(NOT_FOUND, FromQString(m_find->text())), MB_ICONINFORMATION);
    return count;
}
