#include "foundation/ui/tool_bar_image_list.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Rendered for the sharpest screen, so that the images stay crisp when scaled up.
QImage ReadStrip(const QString& path, int imageHeight, qreal ratio)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        const QSize size = renderer.defaultSize();
        if (size.height() <= 0)
            return {};
        const qreal scale = ratio * imageHeight / size.height();
        QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        image.setDevicePixelRatio(ratio);
        return image;
    }
    return QImage(path);
}

} // namespace

bool CToolBarImageList::CreateFromStrip(const QString& path, int imageWidth, int imageHeight)
{
    m_images.clear();
    m_size = QSize(imageWidth, imageHeight);
    if (imageWidth <= 0 || imageHeight <= 0)
        return false;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QImage strip = ReadStrip(path, imageHeight, ratio);
    if (strip.isNull())
        return false;
    const qreal stripRatio = strip.devicePixelRatio();
    const int width = qRound(imageWidth * stripRatio);
    const int height = qRound(imageHeight * stripRatio);
    for (int x = 0; x + width <= strip.width(); x += width) {
        QPixmap image = QPixmap::fromImage(strip.copy(x, 0, width, height));
        image.setDevicePixelRatio(stripRatio);
        m_images.push_back(image);
    }
    return !m_images.empty();
}

QPixmap CToolBarImageList::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

QIcon CToolBarImageList::GetIcon(int index) const
{
    const QPixmap image = GetImage(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

void CToolBarImageList::Draw(QPainter& painter, int index, const QPoint& topLeft) const
{
    if (index < 0 || index >= GetImageCount())
        return;
    painter.drawPixmap(topLeft, m_images[static_cast<std::size_t>(index)]);
}
