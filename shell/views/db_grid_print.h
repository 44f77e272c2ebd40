#pragma once
// Prints rows of the Data grid as a table: the column titles on every page, the rows below them, the columns
// scaled down together when they are wider than the page.

#include <QString>

#include <functional>
#include <vector>

class CQNDBGridModel;
class QPrinter;

// Widths are the grid's pixels at 100 %, by column.
void PrintGridRows(QPrinter& printer, const CQNDBGridModel& model, const std::vector<int>& rows,
                   const std::vector<int>& columns, const std::function<int(int)>& columnWidth, const QString& title);
