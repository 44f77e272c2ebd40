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

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorin");
    QGuiApplication::setDesktopFileName("com.kestrane.Quorin");
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const CCommandLine commandLine = ParseCommandLine(arguments);
    CQuorinApp app;
    // While a program runs, a second start only hands its file over: two programs would send the same mail. The
    // name is claimed before anything can show a box, so a start that is still asking the operator counts too.
    switch (app.ClaimProgram(commandLine)) {
    case CQuorinApp::THE_PROGRAM:
        break;
    case CQuorinApp::HANDED_OVER:
        return 0;
    case CQuorinApp::NOT_DELIVERED:
        std::fprintf(stderr, "Quorin is running, but the file could not be handed to it: %s\n",
                     commandLine.m_file.empty() ? "(none)" : commandLine.m_file.c_str());
        return 1;
    case CQuorinApp::NOT_SERVED:
        return 1;
    }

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
