/*
 * Runs the print, preview and setup dialogs on one printer, so what is set in one is what the next
 * starts from. The work travels as a callback: the QTextDocument overloads wrap PrintTextDocument
 * in a lambda and hand it to the PagePrinter overloads, which show the dialog and call it back
 * with the printer.
 */
#include "shell/views/print_text.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>

#include <memory>

namespace {

constexpr const char* PRINT_TITLE = "Print";
constexpr const char* PREVIEW_TITLE = "Print Preview";
constexpr const char* SETUP_TITLE = "Print Setup";
constexpr const char* SETUP_OK = "OK";

} // namespace

QPrinter& SharedPrinter()
{
    // Built at the first call, not at program load, because a QPrinter needs the application
    // object first.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void PrintTextDocument(const QTextDocument& document, QPrinter& printer)
{
    // A copy takes the page size, so the view keeps its own layout.
    const std::unique_ptr<QTextDocument> pages(document.clone());
    pages->print(&printer);
}

bool PrintWithDialog(const PagePrinter& printPages, QWidget* parent)
{
    QPrinter& printer = SharedPrinter();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(PRINT_TITLE);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printPages(printer);
    return true;
}

bool PrintWithDialog(const QTextDocument& document, QWidget* parent)
{
    return PrintWithDialog([&document](QPrinter& printer) { PrintTextDocument(document, printer); }, parent);
}

void ShowPrintPreview(const PagePrinter& printPages, QWidget* parent)
{
    QPrintPreviewDialog preview(&SharedPrinter(), parent);
    preview.setWindowTitle(PREVIEW_TITLE);
    // The preview asks for its pages again when, say, the orientation changes, so printPages must
    // bear being run more than once.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&printPages](QPrinter* printer) { printPages(*printer); });
    preview.exec();
}

void ShowPrintPreview(const QTextDocument& document, QWidget* parent)
{
    ShowPrintPreview([&document](QPrinter& printer) { PrintTextDocument(document, printer); }, parent);
}

void ShowPrintSetup(QWidget* parent)
{
    // The print dialog chooses the printer and its options; here it only keeps them for the next print.
    QPrintDialog dialog(&SharedPrinter(), parent);
    dialog.setWindowTitle(SETUP_TITLE);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // A native dialog has no Qt button box, so the lookup may find nothing and the button keeps
    // its text.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(SETUP_OK);
    dialog.exec();
}
