/*
 * Shows the grid model as a table and carries out the operator's work on it: layout, sorting,
 * editing, clipboard, searching, deleting, zooming and printing. Shortcut keys go through
 * OnCommand, while the context menu calls the same methods directly; changes to cells and records
 * go through the model. A move of the current cell is reported to the pane in currentChanged, and
 * a field chosen elsewhere comes back through OnPaneUpdate, with m_following breaking the circle.
 * Column widths are measured in the grid's font, so ApplyZoom sets the fonts before it lays the
 * columns out.
 */
#include "shell/views/db_view.h"

#include "engine/database/data_set.h"
#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/app/quorin_app.h"
#include "shell/views/db_cell_delegate.h"
#include "shell/views/db_find_dialog.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_grid_print.h"
#include "shell/views/db_header_view.h"
#include "shell/views/print_text.h"
#include "shell/views/qn_pane_db.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Qt gives wheel movement in eighths of a degree; the usual notch of 15 degrees is 120.
constexpr int WHEEL_STEP = 120;
constexpr int ZOOM_MAX = 300;
constexpr int ZOOM_MIN = 40;
constexpr int ZOOM_NORMAL = 100;
// A zoom step multiplies by 11/10 or by 10/11 in whole numbers: 100 goes to 110 and 121, and back
// to 110 and 100. Rounding down can lose a little: 100 goes down to 90, and up again to 99.
constexpr int ZOOM_UP = 11;
constexpr int ZOOM_DOWN = 10;
constexpr int ROW_PIXELS = 20;
// The average character width, in pixels, of the font that the stored column widths were made for.
constexpr double NARROW_CHAR_WIDTH = 5.5;
constexpr int DATE_PADDING = 12;
constexpr int UNDESCRIBED_COLUMN_PIXELS = 80;
// The cells' colours (age, errors, the sorted column) are chosen for a light sheet, which stays light under any
// theme, also one that the application's style sheet sets.
constexpr const char* SHEET_STYLE = "QTableView { background-color: #FFFFFF; color: #000000; }";

} // namespace

CQNDBView::CQNDBView(CQNPaneDB& pane, CQNDBGridModel& model, QWidget* parent)
    : QTableView(parent), m_pane(pane), m_model(model)
{
    m_header = new CQNDBHeaderView(model, this);
    m_header->m_onStatus = [this](const std::string& text) { m_pane.SetStatusText(text); };
    // QTableView connects its own column selection to the header here, so the disconnects below
    // must come after this call.
    setHorizontalHeader(m_header);
    // A click on a title sorts, as on the group cell above it; it selects no column and moves no record.
    disconnect(m_header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(m_header, &QHeaderView::sectionEntered, this, nullptr);
    setModel(&model);
    setStyleSheet(SHEET_STYLE);
    setItemDelegate(new CQNDBCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    // The operator's column widths stay across sorting and filtering; only other columns are laid out anew.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model.columnCount() != m_laidOutColumns)
            ApplyColumnLayout();
    });

    m_zoom = theApp ? theApp->m_zoom : ZOOM_NORMAL;
    ApplyColumnLayout();
    ApplyZoom();
}

void CQNDBView::ApplyColumnLayout()
{
    // Remembered for the modelReset handler, which leaves the widths alone as long as the number
    // of columns is the same.
    m_laidOutColumns = m_model.columnCount();
    for (int column = 0; column < m_model.columnCount(); ++column) {
        const CDataColumnInfo* info = m_model.ColumnInfo(column);
        const int width = info ? static_cast<int>(info->m_width) : UNDESCRIBED_COLUMN_PIXELS;
        // The long columns (the parse result and the message) have no width: the record views show them.
        setColumnHidden(column, width <= 0);
        if (width <= 0)
            continue;
        // A stored width of 40 in a font with an average character width of 7 becomes 40 * 7 /
        // 5.5, cut to 50 pixels.
        int pixels = static_cast<int>(width * TextScale());
        // A date shows with its time of day; it gets the room for it.
        if (info && info->m_field.m_nType == DAO_DATE)
            pixels =
                std::max(pixels, fontMetrics().horizontalAdvance(QStringLiteral("12/31/26 12:59 PM")) + DATE_PADDING);
        setColumnWidth(column, pixels);
    }
    // A question's group keeps room for its badge and its whole name, however narrow its columns are.
    for (int first = 0; first < m_model.columnCount();) {
        const int last = m_header->GroupEnd(first);
        int width = 0;
        int lastShown = -1;
        for (int column = first; column <= last; ++column)
            if (!isColumnHidden(column)) {
                width += columnWidth(column);
                lastShown = column;
            }
        const int needed = m_header->QuestionGroupWidth(first);
        // The last visible column takes up what is missing: three columns of 50 in a group that
        // needs 180 leave the third at 80. The fixed groups need 0 and are not widened, and a
        // group that is wholly hidden is passed over.
        if (lastShown >= 0 && width < needed)
            setColumnWidth(lastShown, columnWidth(lastShown) + needed - width);
        // Relies on GroupEnd giving a column at or after first; a smaller one would keep the loop
        // from ending.
        first = last + 1;
    }
}

// The zoom has no factor of its own here: it comes in through the font metrics, since ApplyZoom
// has already set the zoomed font. Widths are scaled up but not down.
double CQNDBView::TextScale() const
{
    // The stored widths fit a small 8-point font; the grid's own font is usually wider.
    const double fontScale = std::max(1.0, static_cast<double>(fontMetrics().averageCharWidth()) / NARROW_CHAR_WIDTH);
    return fontScale;
}

void CQNDBView::ApplyZoom()
{
    // Starts from the application's font and not from the grid's present one, or each zoom would
    // multiply the one before.
    QFont zoomed = QApplication::font(this);
    zoomed.setPointSizeF(zoomed.pointSizeF() * m_zoom / ZOOM_NORMAL);
    setFont(zoomed);
    m_header->setFont(zoomed);
    verticalHeader()->setFont(zoomed);
    // ROW_PIXELS holds for 100 percent at 96 dots per inch. At 120 percent and 144 dots it gives
    // 24, then 36 pixels; a font that needs more height wins.
    const int rowHeight =
        std::max(ROW_PIXELS * m_zoom / ZOOM_NORMAL * logicalDpiY() / 96, QFontMetrics(zoomed).height() + 4);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight / 2);
    // Must follow setFont, because both the column scale and the date width are measured in the
    // grid's font.
    ApplyColumnLayout();
    m_header->updateGeometry();
    updateGeometries();
    viewport()->update();
}

void CQNDBView::SetZoom(int percent)
{
    // Allows 20 to 600, wider than the 40 to 300 at which the zoom commands stop. Those test the
    // zoom before the step, so a step may overshoot: 299 becomes 328.
    m_zoom = std::clamp(percent, ZOOM_MIN / 2, ZOOM_MAX * 2);
    ApplyZoom();
}

QString CQNDBView::RecordCounter() const
{
    // Rows count from 1 for the operator; without a current cell the counter reads, for example,
    // 0/12.
    const int row = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    return QStringLiteral("%1/%2").arg(row).arg(m_model.rowCount());
}

void CQNDBView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // OnPaneUpdate is moving the cell to a field that the pane has already selected, so nothing is
    // reported back.
    if (m_following)
        return;
    m_pane.SetActiveGrid(this);
    if (!current.isValid()) {
        // Record 0 with an empty field name stands for no selection.
        m_pane.SelectRecord(0, {});
    } else {
        // A move along the same row changes just the field, so the row is not forgotten then.
        if (!previous.isValid() || previous.row() != current.row()) {
            // The row may have changed, or gone, since it was shown.
            m_model.ForgetRow(current.row());
            viewport()->update();
        }
        m_pane.SelectRecord(m_model.RecordId(current.row()), m_model.FieldName(current.column()));
    }
    m_pane.UpdateRecordCounter();
}

void CQNDBView::commitData(QWidget* editor)
{
    // Noted before the base class hands the value to the model, since a refusal may show a box and
    // move the focus during that call. If the focus is where it was, nothing needs restoring.
    QWidget* const focused = QApplication::focusWidget();
    QTableView::commitData(editor);
    if (QApplication::focusWidget() == focused)
        return;
    // A refused value was shown in a box, and closing it may activate another window or another widget: the
    // operator stays in this form's window, on this cell.
    for (QWidget* frame = parentWidget(); frame; frame = frame->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(frame)) {
            if (QMdiArea* area = window->mdiArea())
                area->setActiveSubWindow(window);
            break;
        }
    // Comes after the window is activated, because activating a window can itself move the focus.
    setFocus(Qt::OtherFocusReason);
}

void CQNDBView::OnPaneUpdate(int)
{
    // A field without a column gives a negative number, and the current cell then stays where it
    // is.
    const int column = m_model.ColumnOfField(m_pane.SelectedField());
    const QModelIndex current = currentIndex();
    if (column < 0 || !current.isValid() || current.column() == column)
        return;
    // Only the field changes here; the row is the grid's own.
    m_following = true;
    // currentChanged runs inside this call, so the flag has to be set before it and can be cleared
    // right after.
    setCurrentIndex(m_model.index(current.row(), column));
    scrollTo(currentIndex());
    m_following = false;
}

void CQNDBView::focusInEvent(QFocusEvent* event)
{
    // Clicking the cell that is already current causes no currentChanged, so gaining the focus
    // must make this grid the active one as well.
    m_pane.SetActiveGrid(this);
    m_pane.UpdateRecordCounter();
    QTableView::focusInEvent(event);
}

void CQNDBView::showEvent(QShowEvent* event)
{
    // The exchange returns the old flag, so the extra layout runs on the first showing alone; a
    // later one would discard widths that the operator has set.
    QTableView::showEvent(event);
    // The header's font is final once the style has polished it, and the group titles are measured in it.
    if (!std::exchange(m_shown, true))
        ApplyColumnLayout();
}

void CQNDBView::keyPressEvent(QKeyEvent* event)
{
    const struct
    {
        QKeySequence::StandardKey key;
        int command;
    } KEYS[] = {
        {QKeySequence::Copy, ID_EDIT_COPY},        {QKeySequence::Cut, ID_EDIT_CUT},
        {QKeySequence::Paste, ID_EDIT_PASTE},      {QKeySequence::Find, ID_EDIT_FIND},
        {QKeySequence::Replace, ID_EDIT_REPLACE},  {QKeySequence::FindNext, ID_EDIT_FIND_NEXT},
        {QKeySequence::ZoomIn, ID_ZOOM_IN},        {QKeySequence::ZoomOut, ID_ZOOM_OUT},
        {QKeySequence::Delete, ID_DELETE_RECORDS},
    };
    // Tested before the base class sees the key, since that handles some of these keys itself and
    // could start an edit with others. The key counts as used even when the command finds nothing
    // to do.
    for (const auto& key : KEYS)
        if (event->matches(key.key)) {
            OnCommand(key.command);
            event->accept();
            return;
        }
    // Ctrl and the "+" of the main keyboard, which needs Shift on many layouts.
    if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
        OnCommand(ID_ZOOM_IN);
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_0) {
        OnCommand(ID_ZOOM_100);
        return;
    }
    QTableView::keyPressEvent(event);
}

void CQNDBView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Sideways movement, and the wheel with Ctrl held, are left to the base class.
    if (delta == 0 || (event->modifiers() & Qt::ControlModifier)) {
        QTableView::wheelEvent(event);
        return;
    }
    // With ScrollPerItem one scroll bar unit is one row, so a delta of 240 moves two rows. A
    // positive delta means that the wheel turned away from the operator, which scrolls up.
    const int rows = std::abs(delta) / WHEEL_STEP;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + (delta > 0 ? -rows : rows));
    event->accept();
}

void CQNDBView::MoveRecord(int command)
{
    const int rows = m_model.rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = currentIndex();
    // The column is kept, so that stepping through the records stays on one field. The row stops
    // at either end and does not wrap.
    const int column = current.isValid() ? current.column() : 0;
    int row = current.isValid() ? current.row() : 0;
    switch (command) {
    case ID_RECORD_FIRST:
        row = 0;
        break;
    case ID_RECORD_PREV:
        row = std::max(0, row - 1);
        break;
    case ID_RECORD_NEXT:
        row = std::min(rows - 1, row + 1);
        break;
    case ID_RECORD_LAST:
        row = rows - 1;
        break;
    default:
        return;
    }
    // The pane learns of the new record through currentChanged, which this sets off.
    setCurrentIndex(m_model.index(row, column));
    scrollTo(currentIndex());
}

void CQNDBView::SortByColumn(int column)
{
    // Ascending is the start for a new column; a click on the column already sorted ascending
    // gives descending, and the next one ascending again.
    const Qt::SortOrder order = m_model.SortColumn() == column && m_model.SortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    bool sorted = false;
    // The pane runs the sort as a callback, so the result comes back through the captured
    // variable.
    m_pane.KeepRecordsAcross([&] { sorted = m_model.Sort(column, order); });
    if (!sorted)
        return;
    // An edit made right after the sort is meant for the record the operator was looking at.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    // The arrow is drawn in the header, which has a viewport of its own that scrolling the cells
    // does not repaint.
    m_header->viewport()->update();
}

std::vector<int> CQNDBView::SelectedRows() const
{
    // The set drops duplicates and sorts: two cells in row 5 and one in row 3 give 3, 5.
    // DeleteSelectedRecords relies on this order when it takes the front as the topmost row.
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.insert(index.row());
    // With nothing selected the current row stands in, so the record commands work on a single
    // cell.
    if (rows.empty() && currentIndex().isValid())
        rows.insert(currentIndex().row());
    return {rows.begin(), rows.end()};
}

int CQNDBView::DeleteSelectedRecords()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return 0;
    const std::string question = rows.size() == 1
                                     ? Sprintf("Delete the record %ld?", m_model.RecordId(rows.front()))
                                     : Sprintf("Delete these %ld records?", static_cast<long>(rows.size()));
    if (NotifyUser(question + "\nA deleted record cannot be brought back.", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // Row and column are read before the deletion, which may change the current index.
    const int row = rows.front();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const int deleted = m_model.DeleteRows(rows);
    // The cell lands on the record that moved up into the topmost gap, or on the last one:
    // deleting rows 8 and 9 of 10 leaves 8 rows, and the cell goes to row 7.
    if (m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(std::min(row, m_model.rowCount() - 1), column));
    return deleted;
}

void CQNDBView::SetActionOfSelection(long action)
{
    // The first row that fails ends the loop; the rows above it keep the new action and those
    // below their old one.
    for (int row : SelectedRows())
        if (!m_model.SetAction(row, action))
            break;
}

void CQNDBView::ClearErrorOfSelection()
{
    // Stops at the first failure too, leaving the errors of the rows below in place.
    for (int row : SelectedRows())
        if (!m_model.ClearError(row))
            break;
}

QString CQNDBView::SelectionText() const
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty() && currentIndex().isValid())
        cells.push_back(currentIndex());
    // The selection lists its cells in no promised order, and the separators below depend on going
    // row by row from left to right.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    int row = -1;
    for (const QModelIndex& cell : cells) {
        if (isColumnHidden(cell.column()))
            continue;
        // A separator goes before each cell but the first: two cells in one row and one in the
        // next give a, tab, b, line break, c. Gaps are not filled, so cells from columns 1 and 4
        // end up side by side.
        if (row >= 0)
            text += cell.row() == row ? QStringLiteral("\t") : QStringLiteral("\n");
        row = cell.row();
        QString value = cell.data(CQNDBGridModel::RAW_TEXT_ROLE).toString();
        // A cell's own line breaks and tabs would split it on pasting.
        value.replace(QRegularExpression(QStringLiteral("[\t\r\n]+")), QStringLiteral(" "));
        text += value;
    }
    return text;
}

void CQNDBView::CopySelection() const
{
    QApplication::clipboard()->setText(SelectionText());
}

void CQNDBView::CutSelection()
{
    CopySelection();
    // Read-only cells are copied but keep their value.
    for (const QModelIndex& cell : selectionModel()->selectedIndexes())
        if (m_model.flags(cell) & Qt::ItemIsEditable)
            m_model.setData(cell, QString(), Qt::EditRole);
}

void CQNDBView::Paste()
{
    const QModelIndex start = currentIndex();
    if (!start.isValid())
        return;
    const QStringList lines = QApplication::clipboard()->text().split(QRegularExpression(QStringLiteral("\r?\n")));
    for (int line = 0; line < lines.size(); ++line) {
        // Copied text often ends in a line break, which leaves an empty last piece; pasting that
        // would clear a cell below the block.
        if (lines[line].isEmpty() && line == lines.size() - 1)
            break;
        const int row = start.row() + line;
        // Lines beyond the last row are dropped; pasting adds no records.
        if (row >= m_model.rowCount())
            break;
        const QStringList cells = lines[line].split('\t');
        int column = start.column();
        for (const QString& cell : cells) {
            // SelectionText leaves hidden columns out, so they are skipped here as well, or the
            // later values of a line would shift.
            while (column < m_model.columnCount() && isColumnHidden(column))
                ++column;
            if (column >= m_model.columnCount())
                break;
            // The column moves on even if its cell is read-only: three values pasted over cells
            // whose middle one is read-only write the first and the third, each in its place.
            const QModelIndex target = m_model.index(row, column++);
            // A refused value has been shown; the rest of the paste would meet the same fault.
            if ((m_model.flags(target) & Qt::ItemIsEditable) && !m_model.setData(target, cell, Qt::EditRole))
                return;
        }
    }
}

bool CQNDBView::CellMatches(int row, int column, const QString& text, Qt::CaseSensitivity sensitivity) const
{
    // Tests the text that the model gives for the cell; a hidden column does not match, so a
    // search cannot land on a cell that is out of sight.
    return !isColumnHidden(column) && ToQString(m_model.CellText(row, column)).contains(text, sensitivity);
}

bool CQNDBView::FindNext(const QString& text, Qt::CaseSensitivity sensitivity)
{
    if (text.isEmpty() || m_model.rowCount() == 0)
        return false;
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Begins one cell after the current one, so that repeating the search moves on. Later rows
    // begin at column 0, and the search ends at the last cell without wrapping round.
    int column = current.isValid() ? current.column() + 1 : 0;
    for (; row < m_model.rowCount(); ++row, column = 0) {
        for (; column < m_model.columnCount(); ++column) {
            if (CellMatches(row, column, text, sensitivity)) {
                setCurrentIndex(m_model.index(row, column));
                scrollTo(currentIndex());
                return true;
            }
        }
    }
    return false;
}

bool CQNDBView::ReplaceCurrent(const QString& text, const QString& replacement, Qt::CaseSensitivity sensitivity)
{
    const QModelIndex current = currentIndex();
    // If the current cell does not match, nothing is replaced and the call acts as a plain search,
    // which lets the first press just find a match.
    if (current.isValid() && (m_model.flags(current) & Qt::ItemIsEditable) &&
        CellMatches(current.row(), current.column(), text, sensitivity)) {
        QString value = current.data(Qt::EditRole).toString();
        value.replace(text, replacement, sensitivity);
        if (!m_model.setData(current, value, Qt::EditRole))
            return false;
    }
    // The result tells whether another match was found, not whether something was replaced.
    return FindNext(text, sensitivity);
}

int CQNDBView::ReplaceAll(const QString& text, const QString& replacement, Qt::CaseSensitivity sensitivity)
{
    if (text.isEmpty())
        return 0;
    // Counts changed cells, not occurrences: a cell that holds the text twice adds one. Each cell
    // is visited once, so replacing "a" by "aa" does not run on.
    int replaced = 0;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        for (int column = 0; column < m_model.columnCount(); ++column) {
            const QModelIndex cell = m_model.index(row, column);
            if (column == GRID_ACTION || column == GRID_ERROR || !(m_model.flags(cell) & Qt::ItemIsEditable) ||
                !CellMatches(row, column, text, sensitivity))
                continue;
            QString value = cell.data(Qt::EditRole).toString();
            value.replace(text, replacement, sensitivity);
            // A refused value ends the run; the cells changed before it stay changed and are
            // counted.
            if (!m_model.setData(cell, value, Qt::EditRole))
                return replaced;
            ++replaced;
        }
    }
    return replaced;
}

void CQNDBView::ShowFindDialog(bool replace)
{
    if (!m_findDialog)
        m_findDialog = new CQNDBFindDialog(*this, this);
    m_findDialog->ShowFor(replace);
}

void CQNDBView::FindAgain()
{
    // Nothing to repeat yet, so the dialog opens to ask for the text.
    if (!m_findDialog || !m_findDialog->HasText()) {
        ShowFindDialog(false);
        return;
    }
    if (!m_findDialog->OnFindNext())
        m_pane.SetStatusText(CQNDBFindDialog::NOT_FOUND);
}

void CQNDBView::Print(QPrinter& printer)
{
    std::vector<int> rows = SelectedRows();
    // A current cell already counts as one row, so a single row is not taken as a choice of what
    // to print, and the whole grid is printed.
    if (rows.size() <= 1) {
        rows.clear();
        rows.reserve(static_cast<std::size_t>(m_model.rowCount()));
        for (int row = 0; row < m_model.rowCount(); ++row)
            rows.push_back(row);
    }
    std::vector<int> columns;
    for (int column = 0; column < m_model.columnCount(); ++column)
        if (!isColumnHidden(column))
            columns.push_back(column);
    // The widths are handed over as they would be at 100 percent: a column 60 pixels wide at 120
    // percent counts as 50. The lower bound of 1 keeps the division from meeting zero.
    PrintGridRows(
        printer, m_model, rows, columns,
        [this](int column) { return columnWidth(column) * ZOOM_NORMAL / std::max(1, m_zoom); },
        ToQString(m_pane.Document().GetTitle()));
}

void CQNDBView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const struct
    {
        const char* text;
        std::function<void()> run;
    } ITEMS[] = {
        {"Parse in the Next Cycle", [this] { SetActionOfSelection(ACTION_PARSE); }},
        {"Reparse in the Next Cycle", [this] { SetActionOfSelection(ACTION_REPARSE); }},
        {"Clear Error", [this] { ClearErrorOfSelection(); }},
        {nullptr, {}},
        {"Copy", [this] { CopySelection(); }},
        {"Paste", [this] { Paste(); }},
        {"Find...", [this] { ShowFindDialog(false); }},
        {nullptr, {}},
        {"Split Grid", [this] { m_pane.SplitGrid(!m_pane.IsGridSplit()); }},
        {"Delete Record(s)", [this] { DeleteSelectedRecords(); }},
    };
    // An entry without text stands for a separator.
    for (const auto& item : ITEMS) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        connect(action, &QAction::triggered, this, item.run);
    }
    // exec returns after the menu has closed, so the menu and its actions can live on the stack.
    menu.exec(event->globalPos());
}

bool CQNDBView::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT_COPY:
        CopySelection();
        return true;
    case ID_EDIT_CUT:
        CutSelection();
        return true;
    case ID_EDIT_PASTE:
        Paste();
        return true;
    case ID_EDIT_FIND:
        ShowFindDialog(false);
        return true;
    case ID_EDIT_FIND_NEXT:
        FindAgain();
        return true;
    case ID_EDIT_REPLACE:
        ShowFindDialog(true);
        return true;
    case ID_DELETE_RECORDS:
        DeleteSelectedRecords();
        return true;
    case ID_ZOOM_IN:
        // At the limit the command does nothing but still counts as handled; false is kept for
        // commands that the grid does not know.
        if (m_zoom < ZOOM_MAX)
            SetZoom(m_zoom * ZOOM_UP / ZOOM_DOWN);
        return true;
    case ID_ZOOM_OUT:
        if (m_zoom > ZOOM_MIN)
            SetZoom(m_zoom * ZOOM_DOWN / ZOOM_UP);
        return true;
    case ID_ZOOM_100:
        SetZoom(ZOOM_NORMAL);
        return true;
    case ID_FILE_PRINT:
        PrintWithDialog([this](QPrinter& printer) { Print(printer); }, this);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        ShowPrintPreview([this](QPrinter& printer) { Print(printer); }, this);
        return true;
    default:
        return false;
    }
}

bool CQNDBView::OnUpdateCommand(int id, CCommandState& state)
{
    switch (id) {
    case ID_EDIT_CUT:
    case ID_DELETE_RECORDS:
        state.m_bEnabled = currentIndex().isValid();
        return true;
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_FIND:
    case ID_EDIT_FIND_NEXT:
    case ID_EDIT_REPLACE:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        // Paste stays enabled in an empty grid too; Paste itself returns when there is no current
        // cell.
        state.m_bEnabled = m_model.rowCount() > 0 || id == ID_EDIT_PASTE;
        return true;
    case ID_ZOOM_IN:
        state.m_bEnabled = m_zoom < ZOOM_MAX;
        return true;
    case ID_ZOOM_OUT:
        state.m_bEnabled = m_zoom > ZOOM_MIN;
        return true;
    case ID_ZOOM_100:
        // The state is left as it came in; the command is merely claimed.
        return true;
    default:
        return false;
    }
}
