#include "shell/settings/prefs_pages.h"

#include "foundation/ui/table_combo_box.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int TITLE_CHARACTERS = 40;
constexpr int ADDRESS_CHARACTERS = 40;
constexpr int PATH_CHARACTERS = 36;
constexpr int NUMBER_CHARACTERS = 6;

constexpr ComboTableEntry RUN_EVERY_ROWS[] = {
    {"Never", RUN_NEVER},           {"Every Poll", RUN_EVERY_POLL}, {"When Work", RUN_WHEN_WORK},
    {"Every Hour", RUN_EVERY_HOUR}, {"Every Day", RUN_EVERY_DAY},
};

constexpr ComboTableEntry FREQUENCY_ROWS[] = {
    {"Never", 0},       {"1 Minutes", 60},  {"1 Day", 86400},   {"2 Days", 172800}, {"3 Days", 259200},
    {"4 Days", 345600}, {"5 Days", 432000}, {"6 Days", 518400}, {"1 Week", 604800}, {"2 Weeks", 1209600},
};

constexpr std::int32_t MIN_TAB_SIZE = 1;
constexpr std::int32_t MAX_TAB_SIZE = 10;
constexpr std::int32_t MIN_WIDTH = 30;
constexpr std::int32_t MAX_WIDTH = 1000;
constexpr std::int32_t MIN_REMINDERS = 0;
constexpr std::int32_t MAX_REMINDERS = 10;

CTableComboBox* MakeTableCombo(const char* id, std::span<const ComboTableEntry> rows)
{
    auto* box = new CTableComboBox;
    box->setObjectName(QString::fromLatin1(id));
    box->Bind(rows);
    return box;
}

} // namespace

CPrefsPageForm::CPrefsPageForm(CPrefsSheetContext& context)
    : CPrefsPage(context, IDD, "Form Information"), m_formTitle(MakeEdit("1047", TITLE_CHARACTERS))
{
    auto* reminder = new QLabel(QStringLiteral("Remember to set the location of your report in the Web tab."));
    reminder->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel("Form Title", m_formTitle), 0, 0);
    grid->addWidget(m_formTitle, 0, 1);
    grid->addWidget(reminder, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void CPrefsPageForm::DoDataExchange(CDataExchange& exchange)
{
    exchange.Text(*m_formTitle, m_context.edited.m_formTitle);
}

CPrefsPageWWW::CPrefsPageWWW(CPrefsSheetContext& context)
    : CPrefsSectionPage(context, IDD, "Web(Forms/Reports)", &CPrefs::m_www)
{
    m_reportLocation = MakeEdit("1319", PATH_CHARACTERS);
    QPushButton* browse = MakeButton("Browse...", "1328");
    QPushButton* clear = MakeButton("Clear", "1329");
    auto* where = new QLabel(QStringLiteral("This is where your web reports will appear on your computer or LAN."));
    where->setWordWrap(true);
    m_attachWebForm = MakeCheck("Attach web version of forms. (WebForm.html)", "1320");
    m_relayAddress = MakeEdit("1317", ADDRESS_CHARACTERS);
    m_redirectAddress = MakeEdit("1318", ADDRESS_CHARACTERS);

    auto* report = new QGroupBox(QStringLiteral("Report Options"));
    auto* reportGrid = new QGridLayout(report);
    reportGrid->addWidget(MakeLabel("Local Report Location :", m_reportLocation), 0, 0);
    reportGrid->addWidget(m_reportLocation, 0, 1);
    reportGrid->addWidget(browse, 0, 2);
    reportGrid->addWidget(clear, 0, 3);
    reportGrid->addWidget(where, 1, 0, 1, 4);
    reportGrid->setColumnStretch(1, 1);

    auto* form = new QGroupBox(QStringLiteral("Form Options"));
    auto* formGrid = new QGridLayout(form);
    formGrid->addWidget(m_attachWebForm, 0, 0, 1, 2);
    formGrid->addWidget(MakeLabel("Relay Address (URL):", m_relayAddress), 1, 0);
    formGrid->addWidget(m_relayAddress, 1, 1);
    formGrid->addWidget(MakeLabel("Redirect Address (URL):", m_redirectAddress), 2, 0);
    formGrid->addWidget(m_redirectAddress, 2, 1);
    formGrid->setColumnStretch(1, 1);

    auto* content = new QVBoxLayout;
    content->addWidget(report);
    content->addWidget(form);
    content->addStretch(1);
    SetContent(content, {m_reportLocation, browse, clear, m_attachWebForm, m_relayAddress, m_redirectAddress});

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
}

void CPrefsPageWWW::DoDataExchange(CDataExchange& exchange)
{
    exchange.Path(*m_reportLocation, m_context.edited.m_localReportLocation);
    CPrefsSectionPage::DoDataExchange(exchange);
}

void CPrefsPageWWW::ExchangeSection(CDataExchange& exchange, CPrefsWWW& section)
{
    exchange.Check(*m_attachWebForm, section.m_bAttachWebForm);
    exchange.Text(*m_relayAddress, section.m_cgiUrl);
    exchange.Text(*m_redirectAddress, section.m_cgiRedirect);
}

void CPrefsPageWWW::EnableControls(const CPrefsWWW&)
{
    EnableDefaultControls(true, {m_attachWebForm, m_relayAddress, m_redirectAddress});
}

void CPrefsPageWWW::OnBrowse()
{
    UpdateData(true);
    std::optional<std::string> chosen;
    if (m_context.chooseReportLocation) {
        chosen = m_context.chooseReportLocation(this, m_context.edited.m_localReportLocation);
    } else {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Select location."),
            QFile::decodeName(QByteArray::fromStdString(m_context.edited.m_localReportLocation)),
            QStringLiteral("HTM Files (*.htm)"));
        if (!path.isEmpty())
            chosen = QFile::encodeName(path).toStdString();
    }
    if (!chosen)
        return;
    m_context.edited.m_localReportLocation = *chosen;
    UpdateData(false);
}

void CPrefsPageWWW::OnClear()
{
    UpdateData(true);
    m_context.edited.m_localReportLocation.clear();
    UpdateData(false);
}

CPrefsPageAPI::CPrefsPageAPI(CPrefsSheetContext& context) : CPrefsSectionPage(context, IDD, "API", &CPrefs::m_api)
{
    m_path = MakeEdit("1027", PATH_CHARACTERS);
    m_parameters = MakeEdit("1029", PATH_CHARACTERS);
    m_runEvery = MakeTableCombo("1030", RUN_EVERY_ROWS);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel("Path", m_path), 0, 0);
    grid->addWidget(m_path, 0, 1, 1, 2);
    grid->addWidget(MakeLabel("Parameters", m_parameters), 1, 0);
    grid->addWidget(m_parameters, 1, 1, 1, 2);
    grid->addWidget(MakeLabel("Run Every", m_runEvery), 2, 0);
    grid->addWidget(m_runEvery, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    SetContent(grid, {m_path, m_parameters, m_runEvery});
}

void CPrefsPageAPI::ExchangeSection(CDataExchange& exchange, CPrefsAPI& section)
{
    // The path names a program on this machine: its bytes, not a text.
    exchange.Path(*m_path, section.m_path);
    exchange.Text(*m_parameters, section.m_parameters);
    exchange.TableValue(*m_runEvery, section.m_runEvery);
}

void CPrefsPageAPI::EnableControls(const CPrefsAPI&)
{
    EnableDefaultControls(true, {m_parameters, m_path, m_runEvery});
}

CPrefsPageOutgoing::CPrefsPageOutgoing(CPrefsSheetContext& context)
    : CPrefsSectionPage(context, IDD, "Outgoing Forms", &CPrefs::m_outgoing)
{
    m_tabSize = MakeEdit("1018", NUMBER_CHARACTERS);
    m_width = MakeEdit("1019", NUMBER_CHARACTERS);
    m_autoWrap = MakeCheck("Auto Wrap", "1021");
    m_fixedFont = MakeCheck("Fixed Font", "1020");
    m_tabsToSpaces = MakeCheck("Convert Tabs To Space", "1022");
    m_message = new CMessageGroup;

    auto* format = new QGroupBox(QStringLiteral("Form Format "));
    auto* grid = new QGridLayout(format);
    grid->addWidget(MakeLabel("Tab Size", m_tabSize), 0, 0);
    grid->addWidget(m_tabSize, 0, 1);
    grid->addWidget(MakeLabel("Width", m_width), 1, 0);
    grid->addWidget(m_width, 1, 1);
    grid->addWidget(m_autoWrap, 0, 3);
    grid->addWidget(m_fixedFont, 1, 3);
    grid->addWidget(m_tabsToSpaces, 2, 3);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    auto* content = new QVBoxLayout;
    content->addWidget(format);
    content->addWidget(m_message, 1);
    SetContent(content, {m_tabSize, m_width, m_autoWrap, m_fixedFont, m_tabsToSpaces, m_message});
}

void CPrefsPageOutgoing::ExchangeSection(CDataExchange& exchange, CPrefsOutgoing& section)
{
    exchange.Integer(*m_tabSize, section.m_tabSize, MIN_TAB_SIZE, MAX_TAB_SIZE);
    exchange.Integer(*m_width, section.m_width, MIN_WIDTH, MAX_WIDTH);
    exchange.Check(*m_autoWrap, section.m_bAutoWrap);
    exchange.Check(*m_fixedFont, section.m_bFixedFont);
    exchange.Check(*m_tabsToSpaces, section.m_bTabsToSpaces);
    m_message->Exchange(exchange, section.m_template);
}

void CPrefsPageOutgoing::EnableControls(const CPrefsOutgoing&)
{
    EnableDefaultControls(true, {m_tabSize, m_width, m_autoWrap, m_fixedFont, m_tabsToSpaces}, m_message);
}

CPrefsPageReminder::CPrefsPageReminder(CPrefsSheetContext& context)
    : CPrefsSectionPage(context, IDD, "Reminders", &CPrefs::m_reminder)
{
    m_maxReminders = MakeEdit("1017", NUMBER_CHARACTERS);
    m_automatic = MakeCheck("Automatic  ", "1033");
    m_frequency = MakeTableCombo("1071", FREQUENCY_ROWS);
    m_message = new CMessageGroup;

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel("Maximum Number of Requests", m_maxReminders), 0, 0);
    grid->addWidget(m_maxReminders, 0, 1);
    grid->addWidget(m_automatic, 1, 0, 1, 2);
    grid->addWidget(MakeLabel("Frequency", m_frequency), 2, 0);
    grid->addWidget(m_frequency, 2, 1);
    grid->setColumnStretch(2, 1);

    auto* content = new QVBoxLayout;
    content->addLayout(grid);
    content->addWidget(m_message, 1);
    SetContent(content, {m_maxReminders, m_automatic, m_frequency, m_message});
}

void CPrefsPageReminder::ExchangeSection(CDataExchange& exchange, CPrefsReminder& section)
{
    exchange.Integer(*m_maxReminders, section.m_maxReminders, MIN_REMINDERS, MAX_REMINDERS);
    exchange.Check(*m_automatic, section.m_bAutomatic);
    exchange.TableValue(*m_frequency, section.m_interval);
    m_message->Exchange(exchange, section.m_template);
}

void CPrefsPageReminder::EnableControls(const CPrefsReminder&)
{
    EnableDefaultControls(true, {m_maxReminders, m_automatic, m_frequency}, m_message);
}

CPrefsPageVerification::CPrefsPageVerification(CPrefsSheetContext& context)
    : CPrefsSectionPage(context, IDD, "Verification", &CPrefs::m_verification)
{
    m_active = MakeCheck("Active", "1039");
    m_noWebVerification = MakeCheck("Don't send verifications to web respondents", "1313");
    m_message = new CMessageGroup;

    auto* content = new QVBoxLayout;
    content->addWidget(m_active);
    content->addWidget(m_noWebVerification);
    content->addWidget(m_message, 1);
    SetContent(content, {m_active, m_noWebVerification, m_message});

    connect(m_active, &QCheckBox::clicked, this, [this] { Refresh(); });
}

void CPrefsPageVerification::ExchangeSection(CDataExchange& exchange, CPrefsVerification& section)
{
    exchange.Check(*m_active, section.m_bActive);
    exchange.Check(*m_noWebVerification, section.m_bNoWebVerification);
    m_message->Exchange(exchange, section.m_template);
}

void CPrefsPageVerification::EnableControls(const CPrefsVerification& shown)
{
    EnableDefaultControls(shown.m_bActive, {m_active, m_noWebVerification}, m_message);
    // "Active" itself stays usable, or the page could never be switched back on.
    m_active->setEnabled(!(m_context.EditingDocument() && Own().m_bUseDefault));
}
