#include "shell/frames/main_frame.h"

#include "foundation/ui/deferred_icon.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/svg_icon.h"
#include "shell/app/document_manager.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/command_target.h"
#include "shell/frames/context_help_mode.h"
#include "shell/views/print_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFile>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr const char* TITLE = "Quorin";
constexpr const char* READY = "Ready";
constexpr int RECENT_NAME_LENGTH = 40;
constexpr int MIN_WIDTH_CHARS = 130;
constexpr int MIN_HEIGHT_LINES = 42;
constexpr double SCREEN_SHARE = 0.8;
constexpr int TITLE_BAR_LINES = 2;

// The text of a recent file in the menu: long paths keep their end.
QString RecentFileText(std::size_t index, const std::string& path)
{
    QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (name.size() > RECENT_NAME_LENGTH)
        name = "..." + name.right(RECENT_NAME_LENGTH - 3);
    return QString("&%1 %2").arg(index + 1).arg(name.replace('&', "&&"));
}

// Most of the screen, so that a form window and the monitor fit side by side; never less than a form needs.
QSize FirstSize(const QWidget& window)
{
    const QFontMetrics metrics = window.fontMetrics();
    QSize size(metrics.averageCharWidth() * MIN_WIDTH_CHARS, metrics.height() * MIN_HEIGHT_LINES);
    if (const QScreen* screen = window.screen()) {
        // The window manager's title bar and borders come on top of this size.
        const QSize available = screen->availableSize() - QSize(0, metrics.height() * TITLE_BAR_LINES);
        size = size.expandedTo(available * SCREEN_SHARE).boundedTo(available);
    }
    return size;
}

bool IsTextSize(int id)
{
    return id >= ID_TEXT_SIZE_50 && id <= ID_TEXT_SIZE_200;
}

} // namespace

CMainFrame::CMainFrame(CQuorinApp& app) : m_app(app), m_mdiArea(new QMdiArea)
{
    InitQuorinResources();
    setObjectName("mainFrame");
    setWindowTitle(TITLE);
    setWindowIcon(SvgIcon(":/icons/quorin.svg"));
    // Before the menu bar asks for any of the toolkit's icons.
    CDeferredIconStyle::Install(windowIcon());
    SetHelpId(*this, IDR_MAINFRAME);
    qApp->installEventFilter(this);
    setAcceptDrops(true);

    m_mdiArea->setObjectName("mdiArea");
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    CreateActions();
    m_noDocumentMenus = CreateMenus(NoDocumentMenu());
    m_formMenus = CreateMenus(FormMenu());
    ShowMenu(false);

    QStatusBar* status = statusBar();
    status->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    status->setAccessibleName("Status");
    status->showMessage(READY);
    connect(status, &QStatusBar::messageChanged, status, [status](const QString& message) {
        if (message.isEmpty())
            status->showMessage(READY);
    });

    resize(FirstSize(*this));
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // Closing the windows below activates others; the frame no longer listens by then.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

QAction* CMainFrame::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrame::CreateActions()
{
    for (const Command& command : Commands()) {
        auto* action = new QAction(QString::fromUtf8(command.text), this);
        action->setObjectName(QString::number(command.id));
        action->setData(command.id);
        action->setStatusTip(QString::fromUtf8(command.prompt));
        if (*command.tip)
            action->setToolTip(QString::fromUtf8(command.tip));
        if (*command.key)
            action->setShortcut(QKeySequence(QString::fromUtf8(command.key), QKeySequence::PortableText));
        if (*command.icon)
            action->setIcon(DeferredIcon(QString(":/icons/%1.svg").arg(command.icon)));
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // The frame's shortcuts work whichever menu is shown, also the hidden diagnostic one.
        addAction(action);
        m_actions[id] = action;
    }
    for (int id : {ID_VIEW_STATUS_BAR, ID_TEXT_SIZE_50, ID_TEXT_SIZE_100, ID_TEXT_SIZE_150, ID_TEXT_SIZE_200})
        m_actions[id]->setCheckable(true);
}

std::vector<QMenu*> CMainFrame::CreateMenus(std::span<const MenuRow> rows)
{
    std::vector<QMenu*> menus;
    std::vector<QMenu*> open;
    for (const MenuRow& row : rows) {
        switch (row.kind) {
        case MenuRowKind::MENU:
            menus.push_back(new QMenu(QString::fromUtf8(row.title), this));
            open = {menus.back()};
            break;
        case MenuRowKind::SUBMENU:
            open.push_back(open.back()->addMenu(QString::fromUtf8(row.title)));
            break;
        case MenuRowKind::END:
            open.pop_back();
            break;
        case MenuRowKind::ITEM:
            open.back()->addAction(Action(row.id));
            break;
        case MenuRowKind::SEPARATOR:
            open.back()->addSeparator();
            break;
        case MenuRowKind::RECENT_FILES:
        case MenuRowKind::WINDOW_LIST:
            m_listSlots.push_back({open.back(), open.back()->addSeparator(), row.kind, {}});
            break;
        }
    }
    for (QMenu* menu : menus) {
        menu->installEventFilter(this);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            UpdateCommandStates();
            for (ListSlot& slot : m_listSlots)
                if (slot.menu == menu)
                    RebuildList(slot);
        });
        for (QMenu* sub : menu->findChildren<QMenu*>())
            sub->installEventFilter(this);
    }
    return menus;
}

void CMainFrame::ShowMenu(bool formMenu)
{
    m_bFormMenu = formMenu;
    menuBar()->clear();
    for (QMenu* menu : formMenu ? m_formMenus : m_noDocumentMenus)
        menuBar()->addMenu(menu);
}

void CMainFrame::RebuildList(ListSlot& slot)
{
    for (QAction* action : slot.entries)
        delete action;
    slot.entries.clear();

    QMenu* menu = slot.menu;
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(slot.marker) + 1;
    QAction* before = at < actions.size() ? actions[at] : nullptr;
    auto add = [&](const QString& text) {
        auto* action = new QAction(text, menu);
        menu->insertAction(before, action);
        slot.entries.push_back(action);
        return action;
    };

    if (slot.kind == MenuRowKind::RECENT_FILES) {
        const std::vector<std::string> files = m_app.RecentFiles().Files();
        const bool canOpen = m_app.GetDocumentManager() != nullptr;
        for (std::size_t i = 0; i < files.size(); ++i) {
            QAction* action = add(RecentFileText(i, files[i]));
            action->setData(static_cast<int>(ID_FILE_MRU_FILE1 + i));
            action->setStatusTip("Open this form");
            action->setEnabled(canOpen);
            connect(action, &QAction::triggered, this, [this, path = files[i]] { m_app.OpenDocumentFile(path); });
        }
        slot.marker->setVisible(!files.empty());
        return;
    }

    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        QAction* action = add(QString("&%1 %2").arg(i + 1).arg(window->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == m_mdiArea->activeSubWindow());
        action->setStatusTip("Activate this window");
        connect(action, &QAction::triggered, this, [this, window] { m_mdiArea->setActiveSubWindow(window); });
    }
    slot.marker->setVisible(!windows.empty());
}

CCommandTarget* CMainFrame::ActiveTarget() const
{
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    return active ? dynamic_cast<CCommandTarget*>(active->widget()) : nullptr;
}

void CMainFrame::OnSubWindowActivated()
{
    const bool formMenu = ActiveTarget() != nullptr;
    if (formMenu != m_bFormMenu)
        ShowMenu(formMenu);
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    setWindowTitle(active ? QString("%1 - %2").arg(TITLE, active->windowTitle()) : QString(TITLE));
    // A form saved under a new name renames its window.
    if (active)
        connect(active, &QWidget::windowTitleChanged, this, &CMainFrame::OnSubWindowActivated, Qt::UniqueConnection);
    UpdateCommandStates();
}

bool CMainFrame::CanHandle(int id) const
{
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
        return m_app.GetDocumentManager() != nullptr;
    case ID_MAIL_AND_PROCESSING:
        return m_app.HasMonitor();
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE:
        return !m_mdiArea->subWindowList().isEmpty();
    case ID_DEFAULT_SETTINGS:
    case ID_PUBLISH_FTP_DIRECTORY:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
    case ID_HELP_FINDER:
    case ID_HELP:
    case ID_CONTEXT_HELP:
    case ID_CHECK_FOR_CURRENT_VERSION:
    case ID_SUPPORT:
    case ID_DUMP_DOCUMENTS:
    case ID_VIEW_STATUS_BAR:
        return true;
    default:
        return IsTextSize(id);
    }
}

void CMainFrame::UpdateCommandStates()
{
    CCommandTarget* target = ActiveTarget();
    for (const Command& command : Commands()) {
        QAction* action = m_actions[command.id];
        CCommandState state;
        if (target && target->OnUpdateCommand(command.id, state)) {
            action->setEnabled(state.m_bEnabled);
            if (action->isCheckable())
                action->setChecked(state.m_bChecked);
            action->setText(state.m_text ? ToQString(*state.m_text) : QString::fromUtf8(command.text));
            continue;
        }
        action->setEnabled(CanHandle(command.id));
        action->setText(QString::fromUtf8(command.text));
    }
    m_actions[ID_VIEW_STATUS_BAR]->setChecked(statusBar()->isVisibleTo(this));
    for (int id = ID_TEXT_SIZE_50; id <= ID_TEXT_SIZE_200; ++id)
        m_actions[id]->setChecked(m_app.IsTextSizeChecked(id));
}

void CMainFrame::OnCommand(int id)
{
    if (CCommandTarget* target = ActiveTarget(); target && target->OnCommand(id)) {
        UpdateCommandStates();
        return;
    }
    if (CanHandle(id))
        HandleCommand(id);
    UpdateCommandStates();
}

bool CMainFrame::HandleCommand(int id)
{
    if (IsTextSize(id)) {
        m_app.OnTextSize(id);
        return true;
    }
    switch (id) {
    case ID_FILE_NEW:
        m_app.OnFileNew();
        return true;
    case ID_FILE_OPEN:
        m_app.OnFileOpen();
        return true;
    case ID_DEFAULT_SETTINGS:
        m_app.OnDefaultSettings();
        return true;
    case ID_MAIL_AND_PROCESSING:
        m_app.OnMailAndProcessing();
        return true;
    case ID_PUBLISH_FTP_DIRECTORY:
        m_app.OnPublishFtpDirectory();
        return true;
    case ID_FILE_PRINT_SETUP:
        ShowPrintSetup(this);
        return true;
    case ID_APP_ABOUT:
        m_app.OnAppAbout();
        return true;
    case ID_CHECK_FOR_CURRENT_VERSION:
        m_app.OnCheckForCurrentVersion();
        return true;
    case ID_SUPPORT:
        m_app.OnSupport();
        return true;
    case ID_DUMP_DOCUMENTS:
        m_app.OnDumpDocuments();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_HELP_FINDER:
        m_app.Help().ShowContents();
        return true;
    case ID_HELP:
        OnHelp();
        return true;
    case ID_CONTEXT_HELP:
        OnContextHelp();
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisibleTo(this));
        return true;
    case ID_WINDOW_CASCADE:
        m_mdiArea->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        m_mdiArea->tileSubWindows();
        return true;
    case ID_WINDOW_ARRANGE:
        ArrangeIcons();
        return true;
    default:
        return false;
    }
}

void CMainFrame::ArrangeIcons()
{
    // Minimised windows in a row along the bottom, from the left.
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        if (!window->isMinimized())
            continue;
        window->move(x, bottom - window->height());
        x += window->width();
    }
}

void CMainFrame::OnHelp()
{
    unsigned context = WindowHelpContext(QApplication::focusWidget());
    if (context == 0)
        context = WindowHelpContext(this);
    m_app.Help().ShowContext(context);
}

void CMainFrame::OnContextHelp()
{
    CContextHelpMode::Start(WindowHelpContext(this), [this](unsigned context) { m_app.Help().ShowContext(context); });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // F1 in a dialog, where the frame's own key does not reach: the help of the dialog's focused control.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (qobject_cast<QDialog*>(window)) {
            QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
            if (const unsigned context = WindowHelpContext(focus)) {
                m_app.Help().ShowContext(context);
                return true;
            }
        }
    }
    // F1 on a highlighted menu item opens that command's help.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            if (const QAction* action = menu->activeAction(); action && action->data().toInt() > 0) {
                const unsigned context = COMMAND_HELP_BASE + static_cast<unsigned>(action->data().toInt());
                menu->close();
                for (QWidget* w = menu->parentWidget(); w; w = w->parentWidget())
                    if (auto* parentMenu = qobject_cast<QMenu*>(w))
                        parentMenu->close();
                m_app.Help().ShowContext(context);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (CDocumentManager* documents = m_app.GetDocumentManager(); documents && !documents->SaveAllModified()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            m_app.OpenDocumentFile(QFile::encodeName(url.toLocalFile()).toStdString());
    event->acceptProposedAction();
}
