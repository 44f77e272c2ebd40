#include "shell/frames/context_help_mode.h"

#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace {

bool g_active = false;

unsigned ContextOfClick(QWidget* widget, const QPoint& globalPos)
{
    if (!widget)
        return 0;
    const QPoint local = widget->mapFromGlobal(globalPos);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        if (const QAction* action = menu->actionAt(local); action && action->data().toInt() > 0)
            return COMMAND_HELP_BASE + static_cast<unsigned>(action->data().toInt());
        return 0;
    }
    return HelpContextAt(widget, local);
}

} // namespace

void CContextHelpMode::Start(unsigned fallback, ShowHelp showHelp)
{
    if (g_active)
        return;
    new CContextHelpMode(fallback, std::move(showHelp));
}

CContextHelpMode::CContextHelpMode(unsigned fallback, ShowHelp showHelp)
    : QObject(QApplication::instance()), m_fallback(fallback), m_showHelp(std::move(showHelp))
{
    g_active = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    QApplication::instance()->installEventFilter(this);
}

CContextHelpMode::~CContextHelpMode() = default;

bool CContextHelpMode::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Finish(0);
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window passes the click on to the widget under it; menus open as usual, so that their items can be
        // chosen.
        if (!widget || qobject_cast<QMenuBar*>(widget))
            return false;
        const unsigned context = ContextOfClick(widget, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        if (auto* menu = qobject_cast<QMenu*>(widget))
            menu->close();
        Finish(context ? context : m_fallback);
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return qobject_cast<QWidget*>(watched) != nullptr;
    default:
        break;
    }
    return false;
}

void CContextHelpMode::Finish(unsigned context)
{
    g_active = false;
    QApplication::instance()->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    if (context)
        m_showHelp(context);
    deleteLater();
}
