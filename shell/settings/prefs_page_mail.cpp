#include "shell/settings/prefs_page_mail.h"

#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "mail/mail_service.h"
#include "shell/settings/mail_systems.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <exception>

namespace {

constexpr int FIELD_CHARACTERS = 32;

QComboBox* MakeList(const char* id)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(id));
    box->setEditable(false);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(FIELD_CHARACTERS - 4);
    return box;
}

// The profile list is kept in alphabetical order.
void AddSorted(QComboBox& box, const QString& text)
{
    int row = 0;
    while (row < box.count() && QString::compare(box.itemText(row), text, Qt::CaseInsensitive) <= 0)
        ++row;
    box.insertItem(row, text);
}

} // namespace

CPrefsPageMail::CPrefsPageMail(CPrefsSheetContext& context) : CPrefsSectionPage(context, IDD, "Mail", &CPrefs::m_mail)
{
    m_mailSystem = MakeList("1045");
    m_profile = MakeList("1042");
    m_password = MakeEdit("1043", FIELD_CHARACTERS);
    m_password->setEchoMode(QLineEdit::Password);
    m_popServer = MakeEdit("1046", FIELD_CHARACTERS);
    m_popAccount = MakeEdit("1047", FIELD_CHARACTERS);
    m_popPassword = MakeEdit("1048", FIELD_CHARACTERS);
    m_popPassword->setEchoMode(QLineEdit::Password);
    m_smtpServer = MakeEdit("1049", FIELD_CHARACTERS);
    m_address = MakeEdit("1044", FIELD_CHARACTERS);

    const struct
    {
        const char* label;
        QWidget* field;
    } rows[] = {
        {"Mail System:", m_mailSystem},
        {"Profile Name:", m_profile},
        {"Password:", m_password},
        {"POP Server (mail.yourcompany.com):", m_popServer},
        {"POP Account Name:", m_popAccount},
        {"POP Password:", m_popPassword},
        {"SMTP Server (mail.yourcompany.com):", m_smtpServer},
        {"Internet Email Address (for web responses):", m_address},
    };
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& entry : rows) {
        grid->addWidget(MakeLabel(entry.label, entry.field), row, 0);
        grid->addWidget(entry.field, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    SetContent(
        grid, {m_mailSystem, m_profile, m_password, m_popServer, m_popAccount, m_popPassword, m_smtpServer, m_address});

    // Choosing another mail system stores the page and shows it again, with that system's profiles and fields.
    connect(m_mailSystem, &QComboBox::activated, this, [this] { Refresh(); });
}

void CPrefsPageMail::OnInitDialog()
{
    CPrefsMail& shown = Own().m_bUseDefault ? Defaults() : Own();
    try {
        const std::vector<std::string> names = m_context.mailSystems.List();
        for (const std::string& name : names)
            m_mailSystem->addItem(ToQString(name));
        if (names.empty())
            NotifyUser("No available mail systems located.", MB_ICONINFORMATION);
        if (shown.m_mail.m_mailSystem.empty() && !names.empty())
            shown.m_mail.m_mailSystem = names.front();
    } catch (const CException& exception) {
        ReportException(exception, true, "Getting list of profiles.");
    }
    UpdateData(false);
}

void CPrefsPageMail::ExchangeSection(CDataExchange& exchange, CPrefsMail& section)
{
    CMailSettings& mail = section.m_mail;
    exchange.ListText(*m_mailSystem, mail.m_mailSystem);
    if (!exchange.m_save && mail.m_mailSystem != m_listedSystem)
        DescribeMailSystem(mail);
    if (m_profile->count() > 0 && mail.m_profile.empty())
        mail.m_profile = FromQString(m_profile->itemText(0));
    exchange.ListText(*m_profile, mail.m_profile);
    exchange.Text(*m_password, mail.m_password);
    exchange.Text(*m_popServer, mail.m_popServer);
    exchange.Text(*m_popAccount, mail.m_popAccount);
    exchange.Text(*m_popPassword, mail.m_popPassword);
    exchange.Text(*m_smtpServer, mail.m_smtpServer);
    exchange.Text(*m_address, mail.m_address);
}

void CPrefsPageMail::DescribeMailSystem(const CMailSettings& settings)
{
    m_listedSystem = settings.m_mailSystem;
    m_profile->clear();
    // A mail system that cannot be made uses no field that the page could offer.
    m_usedSettings = 0;
    try {
        const MailSystemInfo info = m_context.mailSystems.Describe(settings.m_mailSystem, settings);
        for (const std::string& profile : info.profiles)
            AddSorted(*m_profile, ToQString(profile));
        m_usedSettings = info.usedSettings;
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
}

void CPrefsPageMail::EnableControls(const CPrefsMail&)
{
    EnableDefaultControls(
        true, {m_profile, m_password, m_address, m_mailSystem, m_popServer, m_popAccount, m_popPassword, m_smtpServer});
    const struct
    {
        unsigned bit;
        QWidget* field;
    } masked[] = {
        {MAILSET_PASSWORD, m_password},      {MAILSET_PROFILE, m_profile},          {MAILSET_POP_SERVER, m_popServer},
        {MAILSET_POP_ACCOUNT, m_popAccount}, {MAILSET_POP_PASSWORD, m_popPassword}, {MAILSET_SMTP_SERVER, m_smtpServer},
    };
    for (const auto& entry : masked)
        if (!(m_usedSettings & entry.bit))
            entry.field->setEnabled(false);
    for (QComboBox* list : {m_mailSystem, m_profile})
        if (list->count() == 0)
            list->setEnabled(false);
}
