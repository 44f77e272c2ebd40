/*
 * Checks printing at three levels: the text printing function writing to a PDF file, the preview
 * and setup dialogs called directly, and the same dialogs reached through the main frame's
 * commands. The dialogs are modal and block their caller, so a helper queues a check that runs
 * inside the dialog and then rejects it. Results are carried out of the check in local variables
 * and compared once the dialog has closed.
 */
#include "shell/views/print_text.h"

#include "engine/document/quorin_doc.h"
#include "foundation/file_utils.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/form_documents.h"
#include "shell/frames/main_frame.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>

#include <functional>

namespace {

// Runs the check on the modal dialog that the call opens, then closes it.
template <class Dialog>
bool WithDialog(const std::function<void(Dialog&)>& check, const std::function<void()>& call)
{
    bool seen = false;
    // A zero timer fires only when an event loop runs, and the modal dialog runs one, so it is set
    // before the call. Rejecting the dialog ends that loop and lets the call return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        check(*dialog);
        dialog->reject();
    });
    call();
    return seen;
}

TEST(PrintText, PrintsEveryPageOfTheDocumentToThePrinter)
{
    CTempHome home;
    QTextDocument document;
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("Line %1 of the form\n").arg(line);
    document.setPlainText(text);

    QPrinter printer(QPrinter::HighResolution);
    // PDF output goes to a file and needs no installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string path = home / "form.pdf";
    printer.setOutputFileName(QString::fromStdString(path));
    PrintTextDocument(document, printer);

    std::string pdf;
    ASSERT_TRUE(ReadTextFile(path, pdf));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // Four hundred lines take several pages; the view's own layout is left alone.
    std::size_t pages = 0;
    // The line break in the pattern keeps out "/Type /Pages", the node that groups the pages,
    // which would otherwise be counted too.
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_GT(pages, 2u);
    // A width of -1 is what a QTextDocument has until a page size is set, so printing must not
    // have set one here.
    EXPECT_EQ(document.pageSize().width(), -1) << "the document's own page size is unchanged";
}

TEST(PrintText, ThePreviewShowsThePagesAndSetupUsesTheSharedPrinter)
{
    QTextDocument document;
    document.setPlainText("One line");
    int pages = 0;
    EXPECT_TRUE(WithDialog<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog& dialog) {
            // If the widget is not found, pages stays 0 and the comparison after the dialog fails.
            if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
                pages = view->pageCount();
        },
        [&] { ShowPrintPreview(document, nullptr); }));
    EXPECT_EQ(pages, 1);

    QPrinter* printer = nullptr;
    QString title;
    EXPECT_TRUE(WithDialog<QPrintDialog>(
        [&](QPrintDialog& dialog) {
            printer = dialog.printer();
            title = dialog.windowTitle();
        },
        [&] { ShowPrintSetup(nullptr); }));
    // Compares addresses: the dialog must work on the shared object itself, since choices made on
    // a copy would not reach later printing.
    EXPECT_EQ(printer, &SharedPrinter());
    EXPECT_EQ(title, "Print Setup");
}

TEST(PrintText, TheMenuPrintsThePreviewPaneAndSetsUpWithoutAForm)
{
    CTempHome home;
    CNotifications boxes;
    // Set before the application is built, as only QSettings objects made later use this path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home / "config"));
    CQuorinApp app;
    CFormDocuments documents{app};
    app.SetDocumentManager(&documents);
    CMainFrame& frame = app.CreateMainFrame();
    frame.show();

    // Print setup needs no form.
    EXPECT_TRUE(frame.Action(ID_FILE_PRINT_SETUP)->isEnabled());
    EXPECT_TRUE(WithDialog<QPrintDialog>([](QPrintDialog&) {}, [&] { frame.OnCommand(ID_FILE_PRINT_SETUP); }));

    // From here on a form is open, so printing and its preview must be enabled.
    frame.OnCommand(ID_FILE_NEW);
    EXPECT_TRUE(frame.Action(ID_FILE_PRINT)->isEnabled());
    EXPECT_TRUE(frame.Action(ID_FILE_PRINT_PREVIEW)->isEnabled());
    int pages = 0;
    EXPECT_TRUE(WithDialog<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog& dialog) {
            if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
                pages = view->pageCount();
        },
        [&] { frame.OnCommand(ID_FILE_PRINT_PREVIEW); }));
    EXPECT_GE(pages, 1);
}

} // namespace
