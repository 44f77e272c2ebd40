#include "shell/app/command_line.h"

#include <QFile>

CCommandLine ParseCommandLine(const QStringList& arguments)
{
    CCommandLine commandLine;
    for (const QString& argument : arguments) {
        if (argument == "--automation" || argument == "--embedding")
            commandLine.m_bAutomation = true;
        else if (!argument.startsWith("--") && commandLine.m_file.empty())
            commandLine.m_file = QFile::encodeName(argument).toStdString();
    }
    return commandLine;
}
