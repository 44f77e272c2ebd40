#include "shell/settings/prefs_sheet.h"

#include "shell/settings/mail_systems.h"
#include "shell/settings/prefs_page_mail.h"
#include "shell/settings/prefs_pages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace {

// A page that keeps its natural size while there is room and scrolls in a window too small for it, so no field
// is ever cut off.
class CPageScrollArea : public QScrollArea
{
public:
    explicit CPageScrollArea(QWidget* page)
    {
        setWidget(page);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

// Wide enough for every page's tab where the screen has room; the tabs scroll only in a narrower window.
class CSheetTabs : public QTabWidget
{
public:
    QSize sizeHint() const override
    {
        QSize hint = QTabWidget::sizeHint();
        const int tabs = tabBar()->sizeHint().width() + tabBar()->fontMetrics().averageCharWidth() * 2;
        hint.setWidth(std::max(hint.width(), tabs));
        return hint;
    }
};

} // namespace

CPrefsSheet::CPrefsSheet(CPrefsSheetContext& context, int startPage, HelpCallback help, QWidget* parent)
    : QDialog(parent), m_tabs(new CSheetTabs), m_help(std::move(help))
{
    const bool document = context.EditingDocument();
    setWindowTitle(document ? QStringLiteral("Document Settings") : QStringLiteral("Application Default Settings"));
    if (document)
        AddPage(new CPrefsPageForm(context));
    AddPage(new CPrefsPageMail(context));
    AddPage(new CPrefsPageWWW(context));
    AddPage(new CPrefsPageAPI(context));
    AddPage(new CPrefsPageOutgoing(context));
    AddPage(new CPrefsPageReminder(context));
    AddPage(new CPrefsPageVerification(context));

    m_current = startPage >= 0 && startPage < PageCount() ? startPage : 0;
    m_tabs->setCurrentIndex(m_current);
    ShowPageHelp();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("9"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnPageChanging(index); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { OnHelp(); });
}

void CPrefsSheet::AddPage(CPrefsPage* page)
{
    m_pages.push_back(page);
    m_tabs->addTab(new CPageScrollArea(page), page->Caption());
}

void CPrefsSheet::setVisible(bool visible)
{
    // Every page whole when the screen has room, else as much as the screen holds, the pages scrolling. Sized
    // before the dialog places itself, so that it is centred at that size.
    if (visible && !m_bShown) {
        ensurePolished();
        if (const QScreen* screen = this->screen())
            resize(sizeHint().boundedTo(screen->availableSize()));
    }
    QDialog::setVisible(visible);
}

void CPrefsSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bShown)
        return;
    m_bShown = true;
    Page(m_current)->Activate();
}

void CPrefsSheet::OnPageChanging(int index)
{
    if (index == m_current || index < 0)
        return;
    // Back on the page being left while it is checked, so that a refusal is seen where the field is.
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_current);
    }
    if (!Page(m_current)->UpdateData(true))
        return;
    m_current = index;
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_current);
    }
    ShowPageHelp();
    Page(m_current)->Activate();
}

void CPrefsSheet::ShowPageHelp()
{
    // The tab bar and the buttons lie outside every page; F1 there asks for the help of the page shown.
    setProperty("helpContext", Page(m_current)->HelpContext());
}

void CPrefsSheet::OnOk()
{
    if (Page(m_current)->UpdateData(true))
        accept();
}

void CPrefsSheet::OnHelp()
{
    if (m_help)
        m_help(Page(m_current)->HelpContext());
}

bool EditSettings(CPrefs& edited, CPrefs& defaults, int page, QWidget* parent, const CSettingsSheetServices& services)
{
    const CPrefs saved = edited;
    // Copying settings never copies the report location, so it is kept aside.
    const std::string savedLocation = edited.m_localReportLocation;
    CTransportMailSystems transports;
    CPrefsSheetContext context{edited, defaults, services.mailSystems ? *services.mailSystems : transports,
                               services.chooseReportLocation};
    CPrefsSheet sheet(context, page < 0 ? edited.m_lastPage : page, services.help, parent);
    const bool accepted = sheet.exec() == QDialog::Accepted;
    edited.m_lastPage = static_cast<std::int16_t>(sheet.ActivePageIndex());
    if (!accepted) {
        edited = saved;
        edited.m_localReportLocation = savedLocation;
    }
    return accepted;
}
