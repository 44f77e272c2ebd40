#pragma once
// Icons that are read when they are first drawn, not when they are made. A menu's icons are drawn only when the
// menu opens, and reading an SVG file means parsing it, so the program's start need not wait for them.

#include <QIcon>
#include <QProxyStyle>

#include <functional>

// The icon of the file (a resource path too), read on its first use.
QIcon DeferredIcon(const QString& path);

// The icon that `read` gives, asked for on its first use; asking whether it is null reads it too.
QIcon DeferredIcon(std::function<QIcon()> read);

// The application's style with its standard icons read when first drawn. Those are image files, and reading the
// first of them loads the plugin of every image format; most are never drawn (the system menu of a form window,
// the button of a menu bar that has no room), so the start need not wait for them. One is read at once by every
// form window, which covers it with its own before it shows: the menu button of a window's title bar, which shows
// the program's icon rather than the toolkit's.
class CDeferredIconStyle : public QProxyStyle
{
public:
    // Stands in front of the style that the application has now.
    static void Install(const QIcon& programIcon);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

private:
    CDeferredIconStyle(QStyle* style, const QIcon& programIcon) : QProxyStyle(style), m_programIcon(programIcon) {}

    QIcon m_programIcon;
};
