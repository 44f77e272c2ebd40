#include "foundation/ui/deferred_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

class CDeferredIconEngine : public QIconEngine
{
public:
    explicit CDeferredIconEngine(QString path) : m_path(std::move(path)) {}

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
    QIconEngine* clone() const override { return new CDeferredIconEngine(m_path); }
    QString key() const override { return QStringLiteral("deferred"); }
    // Known to be there before it is read: the program's own icons are built in.
    bool isNull() override { return false; }

private:
    QIcon& Icon()
    {
        if (!m_read) {
            m_icon = QIcon(m_path);
            m_read = true;
        }
        return m_icon;
    }

    QString m_path;
    QIcon m_icon;
    bool m_read = false;
};

} // namespace

QIcon DeferredIcon(const QString& path)
{
    return QIcon(new CDeferredIconEngine(path));
}
