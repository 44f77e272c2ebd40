#include "platform/desktop/shell_open.h"

#include "tests/support/temp_home.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the desktop: takes what would be opened.
class COpened : public QObject
{
    Q_OBJECT
public:
    std::vector<QUrl> m_urls;
public slots:
    void Open(const QUrl& url) { m_urls.push_back(url); }
};

TEST(ShellOpen, PathsOpenAsFilesAndAddressesAsThemselves)
{
    CTempHome home;
    COpened opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
    const std::string path = home / "web form.htm";
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(home.Path().string()));

    EXPECT_TRUE(OpenInShell(path));
    EXPECT_TRUE(OpenInShell("relative.htm"));
    EXPECT_TRUE(OpenInShell("https://example.org/forms?id=3"));
    EXPECT_FALSE(OpenInShell(""));

    QDir::setCurrent(oldCurrent);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.m_urls.size(), 3u);
    EXPECT_EQ(opened.m_urls[0], QUrl::fromLocalFile(QString::fromStdString(path)));
    EXPECT_EQ(opened.m_urls[1], QUrl::fromLocalFile(QString::fromStdString(home / "relative.htm")));
    EXPECT_EQ(opened.m_urls[2], QUrl(QStringLiteral("https://example.org/forms?id=3")));
}

} // namespace

#include "shell_open_test.moc"
