#include "platform/desktop/shell_open.h"

#include "platform/core/codepage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

bool OpenInShell(const std::string& pathOrUrl)
{
    const QByteArray bytes = QByteArray::fromStdString(pathOrUrl);
    // Two letters or more before the colon, so that no drive-like prefix or plain name counts as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // An address is the program's text; a path is the system's bytes.
    const QString text = QString::fromStdString(Cp1252ToUtf8(pathOrUrl));
    QUrl url;
    if (!pathOrUrl.empty() && pathOrUrl.front() != '/' && scheme.match(text).hasMatch())
        url = QUrl(text, QUrl::StrictMode);
    else
        url = QUrl::fromLocalFile(QDir(QDir::currentPath()).absoluteFilePath(QFile::decodeName(bytes)));
    if (!url.isValid() || pathOrUrl.empty())
        return false;
    return QDesktopServices::openUrl(url);
}
