/*
 * Draws the given rows and columns of the grid model straight onto the printer, cell by cell, with
 * one painter for the whole job. Column widths and a common scale are settled first, because the
 * font, the line height and every cell depend on them. The rows then run down the page, and
 * whenever the next one does not fit, a new page starts with its title line and column heads.
 */
#include "shell/views/db_grid_print.h"

#include "foundation/ui/qt_text.h"
#include "shell/views/db_grid_model.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

namespace {

constexpr double SCREEN_DPI = 96.0;
constexpr int CELL_PADDING = 3;
constexpr double MIN_SCALE = 0.3;

} // namespace

void PrintGridRows(QPrinter& printer, const CQNDBGridModel& model, const std::vector<int>& rows,
                   const std::vector<int>& columns, const std::function<int(int)>& columnWidth, const QString& title)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    // Widths come in screen pixels of 96 to the inch: at 1200 dpi a pixel is 12.5 dots, so a
    // column of 80 pixels takes 1000.
    const double dotsPerPixel = printer.resolution() / SCREEN_DPI;
    double total = 0;
    for (int column : columns)
        total += columnWidth(column) * dotsPerPixel;
    // Too wide a table shrinks to the page, text and all, down to where it can still be read.
    const double scale = total > area.width() ? std::max(MIN_SCALE, area.width() / total) : 1.0;
    QFont font = painter.font();
    font.setPointSizeF(9 * scale);
    painter.setFont(font);
    // Measured after the scaled font is set, so rows get lower along with the text.
    const int lineHeight = painter.fontMetrics().height() + 2 * CELL_PADDING;

    std::vector<int> widths;
    for (int column : columns)
        widths.push_back(static_cast<int>(columnWidth(column) * dotsPerPixel * scale));

    int pageNumber = 1;
    // Captures by reference, so each call prints the current page number. It puts the normal font
    // back and returns where the first row begins.
    const auto header = [&] {
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRect(0, 0, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1 - page %2").arg(title).arg(pageNumber));
        int x = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QRect cell(x, lineHeight, widths[i], lineHeight);
            painter.fillRect(cell, QColor(0xC0, 0xC0, 0xC0));
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(CELL_PADDING, 0, -CELL_PADDING, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             model.headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString());
            x += widths[i];
        }
        painter.setFont(font);
        return 2 * lineHeight;
    };

    int y = header();
    for (int row : rows) {
        // With 1000 dots of height and lines of 100, rows stand at 200 to 900; the ninth opens a
        // new page.
        if (y + lineHeight > area.height()) {
            printer.newPage();
            ++pageNumber;
            y = header();
        }
        int x = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QRect cell(x, y, widths[i], lineHeight);
            painter.drawRect(cell);
            QString text = ToQString(model.CellText(row, columns[i]));
            // A row is one line high, so just the text before the first line break is printed.
            text = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
            painter.drawText(cell.adjusted(CELL_PADDING, 0, -CELL_PADDING, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, widths[i] - 2 * CELL_PADDING));
            x += widths[i];
        }
        y += lineHeight;
    }
    painter.end();
}
