/*
 * Checks icons that run their reader function only when they are first needed, and an application
 * style that hands out such icons in place of the standard ones. The fixture keeps a plain style
 * of the same name beside the installed one, so that pictures from both can be compared pixel by
 * pixel. It replaces the application's style for each test and sets a fresh one afterwards.
 */
#include "foundation/ui/deferred_icon.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int SIZE = 16;

// Images of different formats compare as unequal even when they look alike, so both sides are
// brought to one format.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(SIZE, SIZE).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DeferredIcon, ReadsOnceWhenFirstDrawn)
{
    QPixmap red(SIZE, SIZE);
    red.fill(Qt::red);
    int reads = 0;
    // The reader refers to the local variables, which are declared before the icon and so outlive
    // it.
    const QIcon icon = DeferredIcon([&] {
        ++reads;
        return QIcon(red);
    });
    // The copy shares the reader and its result: drawing both icons still counts one read, and
    // copying alone counts none.
    const QIcon copy = icon;
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(Picture(copy).pixelColor(SIZE / 2, SIZE / 2), QColor(Qt::red));
    EXPECT_EQ(Picture(icon).pixelColor(SIZE / 2, SIZE / 2), QColor(Qt::red));
    EXPECT_EQ(reads, 1);

    // Whether an icon is there is known only by reading it.
    EXPECT_TRUE(DeferredIcon([] { return QIcon(); }).isNull());
    EXPECT_FALSE(DeferredIcon([&] { return QIcon(red); }).isNull());
}

class DeferredIconStyle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name must be read before Install changes the application's style, because the
        // comparison style and the one set in TearDown are created from it.
        m_styleName = QApplication::style()->name();
        m_plain.reset(QStyleFactory::create(m_styleName));
        QPixmap blue(SIZE, SIZE);
        blue.fill(Qt::blue);
        CDeferredIconStyle::Install(QIcon(blue));
    }
    // The application takes ownership of the new style and deletes the installed one, so nothing
    // of it carries over into the next test.
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(m_styleName)); }

    QString m_styleName;
    std::unique_ptr<QStyle> m_plain;
};

TEST_F(DeferredIconStyle, StandardIconsLookAsTheStylesOwn)
{
    // Without this check the comparisons below could pass by comparing two plain styles.
    ASSERT_NE(dynamic_cast<CDeferredIconStyle*>(QApplication::style()), nullptr);
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
        const QIcon plain = m_plain->standardIcon(icon);
        const QIcon deferred = QApplication::style()->standardIcon(icon);
        // A style may have no icon for one of these. The deferred icon must then be null too, not
        // an icon that draws nothing.
        EXPECT_EQ(deferred.isNull(), plain.isNull()) << icon;
        EXPECT_EQ(Picture(deferred), Picture(plain)) << icon;
    }
    EXPECT_TRUE(QApplication::style()->standardIcon(QStyle::SP_CustomBase).isNull());
}

TEST_F(DeferredIconStyle, TitleBarMenuButtonShowsTheProgramsIcon)
{
    const QIcon menuButton = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    EXPECT_EQ(Picture(menuButton).pixelColor(SIZE / 2, SIZE / 2), QColor(Qt::blue));
    // Installed once: a second program icon changes nothing.
    QPixmap green(SIZE, SIZE);
    green.fill(Qt::green);
    CDeferredIconStyle::Install(QIcon(green));
    EXPECT_EQ(
        Picture(QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton)).pixelColor(SIZE / 2, SIZE / 2),
        QColor(Qt::blue));
}

TEST_F(DeferredIconStyle, AnIconOutlivesTheStyleThatMadeIt)
{
    const QIcon extension = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    // This deletes the style that made the icon before the icon was ever drawn. Its first read
    // therefore happens in the next line and must not reach back to the deleted style.
    QApplication::setStyle(QStyleFactory::create(m_styleName));
    EXPECT_EQ(Picture(extension), Picture(m_plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}

} // namespace
