/*
 * Compares the icon SvgIcon makes with the one QIcon makes from the same file, pixel by pixel,
 * over several sizes and modes and when painted through a QPainter. The fixture writes a picture
 * into a temporary home before each test, and both icons are read from that path. Damaged and
 * missing files must give a null icon, while a PNG must still load.
 */
#include "foundation/ui/svg_icon.h"

#include "tests/support/temp_home.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Wider than high, with a gradient and a stroke, so that scaling, smoothing and placing all show in the pixels.
constexpr const char* PICTURE =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="24" viewBox="0 0 40 24">
<defs><linearGradient id="g"><stop offset="0" stop-color="#1060c0"/><stop offset="1" stop-color="#f0c020"/></linearGradient></defs>
<rect x="1" y="1" width="38" height="22" rx="5" fill="url(#g)" stroke="#202020" stroke-width="1.5"/>
<circle cx="12" cy="12" r="6" fill="#c02020" fill-opacity="0.7"/>
</svg>
)svg";

// QImage counts images of differing formats as unequal, so both sides are brought to one format
// first.
QImage Picture(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

class SvgIconTest : public ::testing::Test
{
protected:
    void SetUp() override { std::ofstream(m_home / "picture.svg") << PICTURE; }

    QString Path(const char* name) const { return QString::fromStdString(m_home / name); }

    CTempHome m_home;
};

TEST_F(SvgIconTest, DrawsTheSamePixelsAsTheToolkit)
{
    const QIcon ours = SvgIcon(Path("picture.svg"));
    const QIcon toolkits(Path("picture.svg"));
    ASSERT_FALSE(ours.isNull());
    // The width limits the picture at 16x16 and the height at 64x20, while 40x24 needs no scaling.
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(40, 24), QSize(64, 20)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
            const QImage picture = Picture(ours.pixmap(size, mode));
            EXPECT_EQ(picture, Picture(toolkits.pixmap(size, mode)))
                << size.width() << "x" << size.height() << " " << mode;
            EXPECT_EQ(ours.actualSize(size, mode), picture.size());
        }
    }
    // Wider than high: the picture keeps its shape inside the size asked for.
    EXPECT_EQ(ours.actualSize({32, 32}), QSize(32, 19));

    QImage painted(24, 24, QImage::Format_ARGB32_Premultiplied);
    QImage paintedByToolkit = painted;
    for (auto [icon, image] : {std::pair{&ours, &painted}, std::pair{&toolkits, &paintedByToolkit}}) {
        // A new QImage has uninitialised pixels, so the fill gives translucent edges a known
        // colour to blend with.
        image->fill(Qt::white);
        QPainter painter(image);
        icon->paint(&painter, QRect(2, 2, 20, 20));
    }
    EXPECT_EQ(painted, paintedByToolkit);
}

TEST_F(SvgIconTest, AFileThatIsNoPictureGivesANullIcon)
{
    // The tag is never closed, so this is not well-formed XML.
    std::ofstream(m_home / "broken.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    EXPECT_TRUE(SvgIcon(Path("broken.svg")).isNull());
    EXPECT_TRUE(SvgIcon(Path("missing.svg")).isNull());
    // Other formats are read as the toolkit reads them.
    QPixmap red(8, 8);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(Path("red.png")));
    EXPECT_EQ(Picture(SvgIcon(Path("red.png")).pixmap(8, 8)).pixelColor(4, 4), QColor(Qt::red));
}

} // namespace
