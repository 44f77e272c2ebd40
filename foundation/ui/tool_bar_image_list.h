#pragma once
// A row of equally sized images cut from one picture (an SVG or a bitmap strip, left to right), as tool bars,
// lists and headers draw them by number.

#include <QPixmap>
#include <QSize>

#include <vector>

class QIcon;
class QPainter;
class QPoint;
class QString;

class CToolBarImageList
{
public:
    // False, and no images, when the picture cannot be read or is narrower than one image.
    bool CreateFromStrip(const QString& path, int imageWidth, int imageHeight);

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QSize GetImageSize() const { return m_size; }
    // A null pixmap outside the list.
    QPixmap GetImage(int index) const;
    QIcon GetIcon(int index) const;
    // Draws the image with its top-left corner at the point; nothing outside the list.
    void Draw(QPainter& painter, int index, const QPoint& topLeft) const;

private:
    std::vector<QPixmap> m_images;
    QSize m_size;
};
