/*
 * Collects the text, the replacement and the case choice, and leaves the searching and writing to
 * CQNDBView. Each button reads the inputs afresh, calls the grid and puts the outcome in the
 * result label. One dialog serves both uses: ShowFor shows or hides the replace controls, and
 * closing only hides the box, so what was typed is there the next time.
 */
#include "shell/views/db_find_dialog.h"

#include "shell/views/db_view.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The grid is kept by reference and must outlive the box.
CQNDBFindDialog::CQNDBFindDialog(CQNDBView& grid, QWidget* parent) : QDialog(parent), m_grid(grid)
{
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("find"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replace"));
    m_replaceLabel = new QLabel(QStringLiteral("Replace &with:"), this);
    // addRow makes a buddy only for a label it creates from a string. This label is created here
    // because ShowFor hides it, so Alt+W needs the buddy set by hand.
    m_replaceLabel->setBuddy(m_replace);
    fields->addRow(QStringLiteral("Fi&nd what:"), m_find);
    fields->addRow(m_replaceLabel, m_replace);
    column->addLayout(fields);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    column->addWidget(m_matchCase);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));
    column->addWidget(m_result);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* findNext = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    findNext->setObjectName(QStringLiteral("findNext"));
    // Enter in either text field runs Find Next.
    findNext->setDefault(true);
    m_replaceButton = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
    m_replaceButton->setObjectName(QStringLiteral("replaceOne"));
    m_replaceAllButton = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    m_replaceAllButton->setObjectName(QStringLiteral("replaceAll"));
    buttons->addButton(QDialogButtonBox::Close);
    column->addWidget(buttons);
    connect(findNext, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_replaceAllButton, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

void CQNDBFindDialog::ShowFor(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    for (QWidget* part : {static_cast<QWidget*>(m_replace), static_cast<QWidget*>(m_replaceLabel),
                          static_cast<QWidget*>(m_replaceButton), static_cast<QWidget*>(m_replaceAllButton)})
        part->setVisible(replace);
    // The last message belongs to an earlier search.
    m_result->clear();
    show();
    // The box may already be open behind another window, where show() alone changes nothing.
    raise();
    activateWindow();
    m_find->setFocus();
    // Typing then replaces the previous text at once.
    m_find->selectAll();
}

Qt::CaseSensitivity CQNDBFindDialog::Sensitivity() const
{
    return m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Spaces count as text, since they can be searched for.
bool CQNDBFindDialog::HasText() const
{
    return !m_find->text().isEmpty();
}

bool CQNDBFindDialog::OnFindNext()
{
    const bool found = m_grid.FindNext(m_find->text(), Sensitivity());
    // A hit empties the label, so an earlier "not found" does not linger.
    m_result->setText(found ? QString() : QString::fromLatin1(NOT_FOUND));
    return found;
}

void CQNDBFindDialog::OnReplace()
{
    m_result->setText(m_grid.ReplaceCurrent(m_find->text(), m_replace->text(), Sensitivity())
                          ? QString()
                          : QStringLiteral("No further cell holds the text."));
}

void CQNDBFindDialog::OnReplaceAll()
{
    // Counts cells, not occurrences within them; with nothing to change the label reports 0.
    const int replaced = m_grid.ReplaceAll(m_find->text(), m_replace->text(), Sensitivity());
    m_result->setText(QStringLiteral("%1 cell(s) changed.").arg(replaced));
}
