#pragma once
// Printing of the program's text views: the pages of a QTextDocument on the printer that Print Setup chose, in a
// print preview, or after the print dialog. Every view shares one printer for the program's run, so the setup
// holds for every later print.

#include <functional>

class QPrinter;
class QTextDocument;
class QWidget;

// Draws a view's pages on the printer, for views that lay out their own pages.
using PagePrinter = std::function<void(QPrinter&)>;

// The printer that setup, print and preview share.
QPrinter& SharedPrinter();

// Lays the document out on the printer's pages and prints them; the document itself is left as it was.
void PrintTextDocument(const QTextDocument& document, QPrinter& printer);

// The print dialog on the shared printer; prints on OK. False when the operator cancelled.
bool PrintWithDialog(const PagePrinter& printPages, QWidget* parent);
bool PrintWithDialog(const QTextDocument& document, QWidget* parent);
// The pages as they would be printed, in a modal preview window that can also print them.
void ShowPrintPreview(const PagePrinter& printPages, QWidget* parent);
void ShowPrintPreview(const QTextDocument& document, QWidget* parent);
// Chooses the shared printer and its options without printing.
void ShowPrintSetup(QWidget* parent);
