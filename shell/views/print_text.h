#pragma once
// Printing of the program's text views: the pages of a QTextDocument on the printer that Print Setup chose, in a
// print preview, or after the print dialog. Every view shares one printer for the program's run, so the setup
// holds for every later print.

class QPrinter;
class QTextDocument;
class QWidget;

// The printer that setup, print and preview share.
QPrinter& SharedPrinter();

// Lays the document out on the printer's pages and prints them; the document itself is left as it was.
void PrintTextDocument(const QTextDocument& document, QPrinter& printer);

// The print dialog for the document; prints on OK. False when the operator cancelled.
bool PrintWithDialog(const QTextDocument& document, QWidget* parent);
// The pages as they would be printed, in a modal preview window that can also print them.
void ShowPrintPreview(const QTextDocument& document, QWidget* parent);
// Chooses the shared printer and its options without printing.
void ShowPrintSetup(QWidget* parent);
