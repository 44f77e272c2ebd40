/*
 * Reads the start arguments in one pass; unknown options and files after the first are ignored,
 * and a relative path is resolved against the current directory.
 */
#include "shell/app/command_line.h"

#include <QFile>
#include <QFileInfo>

CCommandLine ParseCommandLine(const QStringList& arguments)
{
    CCommandLine commandLine;
    for (const QString& argument : arguments) {
        if (argument == "--automation" || argument == "--embedding")
            commandLine.m_bAutomation = true;
        else if (!argument.startsWith("--") && commandLine.m_file.empty())
            commandLine.m_file = QFile::encodeName(QFileInfo(argument).absoluteFilePath()).toStdString();
    }
    return commandLine;
}
