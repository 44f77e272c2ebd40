// Starts Quorin: hands a file to the program that already runs, or starts the program, and writes the settings
// back however it ends.

#include "shell/app/automation.h"
#include "shell/app/command_line.h"
#include "shell/app/quorin_app.h"
#include "shell/app/termination.h"
#include "shell/frames/form_documents.h"
#include "shell/monitor/poll_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorin");
    QGuiApplication::setDesktopFileName("com.kestrane.Quorin");
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const CCommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.m_bAutomation && !commandLine.m_file.empty() && CAutomationServer::HandOver(commandLine.m_file))
        return 0;

    CQuorinApp app;
    CFormDocuments documents(app);
    app.SetDocumentManager(&documents);
    InstallMonitor(app);
    QuitOnTerminationSignals([&app] { app.SaveSettings(); });
    // Logging out may end the program before the event loop returns.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [&app] { app.SaveSettings(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&app] { app.ExitInstance(); });

    int result = 1;
    if (app.InitInstance(arguments) && !TerminationRequested())
        result = QApplication::exec();
    app.ExitInstance();
    return result;
}
