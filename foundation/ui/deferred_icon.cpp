/*
 * Makes icons whose image is fetched by a stored function when it is first needed. An engine
 * behind the QIcon runs that function once, keeps the result and passes every drawing and size
 * request to it. The application style uses the same engine for its standard icons, so asking the
 * style for one costs no reading until it is drawn or measured.
 */
#include "foundation/ui/deferred_icon.h"

#include "foundation/ui/svg_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <optional>

namespace {

class CDeferredIconEngine : public QIconEngine
{
public:
    CDeferredIconEngine(std::function<QIcon()> read, bool knownPresent)
        : m_read(std::move(read)), m_knownPresent(knownPresent)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // A copy made before the first use carries the function and reads for itself; one made later
    // shares the icon already read.
    QIconEngine* clone() const override { return new CDeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("deferred"); }
    // The order matters: for an icon known to be present the test ends before Icon() and causes no
    // reading.
    bool isNull() override { return !m_knownPresent && Icon().isNull(); }

private:
    QIcon& Icon()
    {
        // A set function means "not read yet". Clearing it afterwards prevents a second reading
        // and releases what it captured; an empty function from the start leaves a null icon.
        if (m_read) {
            m_icon = m_read();
            m_read = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_read;
    // The program's own icons are built in: they are there before they are read.
    bool m_knownPresent;
    QIcon m_icon;
};

} // namespace

QIcon DeferredIcon(const QString& path)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new CDeferredIconEngine([path] { return SvgIcon(path); }, true));
}

QIcon DeferredIcon(std::function<QIcon()> read)
{
    return QIcon(new CDeferredIconEngine(std::move(read), false));
}

void CDeferredIconStyle::Install(const QIcon& programIcon)
{
    // A second call changes nothing, so the style is not wrapped twice and the first program icon
    // stays.
    if (dynamic_cast<CDeferredIconStyle*>(QApplication::style()))
        return;
    // The base is a new instance made by name, because setStyle deletes the application's previous
    // style and the proxy would be left with a dangling one.
    QApplication::setStyle(new CDeferredIconStyle(QStyleFactory::create(QApplication::style()->name()), programIcon));
}

QIcon CDeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon == SP_TitleBarMenuButton && !m_programIcon.isNull())
        return m_programIcon;
    // The style reads only the option's direction, and the widget may be gone by the time the icon is drawn.
    std::optional<QStyleOption> kept;
    // The option belongs to the caller, so the lambda holds a copy by value; it keeps the
    // QStyleOption part only.
    if (option)
        kept = *option;
    return DeferredIcon(
        [style = QPointer<QStyle>(baseStyle()), icon, kept, widget = QPointer<const QWidget>(widget)]() -> QIcon {
            // Once the application has another style, that one draws.
            const QStyle* drawing = style ? style.data() : QApplication::style();
            return drawing->standardIcon(icon, kept ? &*kept : nullptr, widget);
        });
}
