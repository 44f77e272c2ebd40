#include "shell/settings/prefs_page.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr int SUBJECT_CHARACTERS = 40;
constexpr int NOTE_LINES = 5;

} // namespace

CPrefsPage::CPrefsPage(CPrefsSheetContext& context, int dialogId, const char* caption)
    : m_context(context), m_dialogId(dialogId), m_caption(caption)
{
    setObjectName(QString::number(dialogId));
    setProperty("helpContext", HelpContext());
}

void CPrefsPage::Activate()
{
    if (m_bInitialised) {
        UpdateData(false);
        return;
    }
    m_bInitialised = true;
    OnInitDialog();
}

bool CPrefsPage::UpdateData(bool save)
{
    CDataExchange exchange(save);
    try {
        DoDataExchange(exchange);
    } catch (const CDataExchange::Refused&) {
        return false;
    }
    return true;
}

QLineEdit* CPrefsPage::MakeEdit(const char* id, int widthInCharacters)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(id));
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * widthInCharacters);
    return edit;
}

QCheckBox* CPrefsPage::MakeCheck(const char* text, const char* id)
{
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setObjectName(QString::fromLatin1(id));
    return box;
}

QPushButton* CPrefsPage::MakeButton(const char* text, const char* id)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QString::fromLatin1(id));
    button->setAutoDefault(false);
    return button;
}

QLabel* CPrefsPage::MakeLabel(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(buddy);
    return label;
}

void CPrefsPage::ChainTabOrder(const std::vector<QWidget*>& widgets)
{
    for (std::size_t i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

CMessageGroup::CMessageGroup() : QGroupBox(QStringLiteral("Message"))
{
    m_includeForm = CPrefsPage::MakeCheck("Include Form", "1025");
    m_includeKey = CPrefsPage::MakeCheck("Include Key", "1026");
    m_preview = CPrefsPage::MakeCheck("Preview", "1028");
    m_subject = CPrefsPage::MakeEdit("1040", SUBJECT_CHARACTERS);
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("1041"));
    m_note->setTabChangesFocus(true);
    m_note->setMinimumHeight(m_note->fontMetrics().lineSpacing() * NOTE_LINES);

    auto* flags = new QHBoxLayout;
    flags->addWidget(m_includeForm);
    flags->addWidget(m_includeKey);
    flags->addWidget(m_preview);
    flags->addStretch(1);

    auto* grid = new QGridLayout(this);
    grid->addLayout(flags, 0, 0, 1, 2);
    grid->addWidget(CPrefsPage::MakeLabel("Subject", m_subject), 1, 0);
    grid->addWidget(m_subject, 1, 1);
    grid->addWidget(CPrefsPage::MakeLabel("Note", m_note), 2, 0, Qt::AlignTop);
    grid->addWidget(m_note, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // The flags are set wherever a template is used, so they are shown and never changed.
    for (QCheckBox* flag : {m_includeForm, m_includeKey, m_preview})
        flag->setEnabled(false);
}

void CMessageGroup::Exchange(CDataExchange& exchange, CMessageTemplate& message)
{
    exchange.Text(*m_subject, message.m_subject);
    exchange.Note(*m_note, message.m_body);
    exchange.Check(*m_includeForm, message.m_bFormIncluded);
    exchange.Check(*m_includeKey, message.m_bKeyIncluded);
    exchange.Check(*m_preview, message.m_bPreview);
}

void CMessageGroup::EnableText(bool enable)
{
    m_subject->setEnabled(enable);
    m_note->setEnabled(enable);
}

void CMessageGroup::AppendTabOrder(std::vector<QWidget*>& order) const
{
    order.insert(order.end(), {m_includeForm, m_includeKey, m_preview, m_subject, m_note});
}
