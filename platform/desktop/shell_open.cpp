#include "platform/desktop/shell_open.h"

#include "platform/core/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

bool OpenInShell(const std::string& pathOrUrl, std::function<void()> notOpened)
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
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;

    // The opener's status says whether a program took the file. It may wait for that program to end, so it is
    // watched rather than waited for; the program must not depend on our pipes.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto failed = std::make_shared<std::function<void()>>(std::move(notOpened));
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && *failed)
            (*failed)();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (*failed)
            (*failed)();
        process->deleteLater();
    });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    return true;
}
