/*
 * Shows an array's objects as rows of a tree view used as a flat list. The model knows only column
 * titles and a row count; the delegate prepares each cell's background, pen and font and then
 * hands over to DrawCell, which the derived class answers from its array. SyncItemCount carries
 * the array's count into the model, so it must run after each change to the array. Selection
 * signals from Qt are reduced to one notification, OnItemChanged.
 */
#include "foundation/ui/ks_ob_list.h"

#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Texts start this far inside their cell.
constexpr int TEXT_LEFT = 2;
constexpr int TEXT_TOP = 1;

} // namespace

// Rows without data: what a cell shows is drawn, never read from the model.
class CObListBase::CModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Only the invisible root has rows. Answering 0 for a valid parent keeps the tree flat.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(m_titles.size()))
            return {};
        return m_titles[static_cast<std::size_t>(section)];
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void SetTitles(std::vector<QString> titles)
    {
        // Changing the columns also drops all rows, so SyncItemCount has to follow before objects
        // show again, as Bind does.
        beginResetModel();
        m_titles = std::move(titles);
        m_rows = 0;
        endResetModel();
    }

    // Tells the view exactly which rows come or go, so that selection and current row survive on
    // the remaining ones. Going from 5 rows to 3 removes rows 3 to 4, and going from 3 to 5
    // inserts rows 3 to 4. The count must change between the begin and end calls, since the view
    // may ask for it from either.
    void SetRowCount(int rows)
    {
        if (rows == m_rows)
            return;
        if (rows == 0) {
            beginResetModel();
            m_rows = 0;
            endResetModel();
        } else if (rows < m_rows) {
            beginRemoveRows({}, rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        } else {
            beginInsertRows({}, m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        }
    }

private:
    std::vector<QString> m_titles;
    int m_rows = 0;
};

// Connects Qt's painting with the list's DrawCell. It is a child of the list it refers to, so the
// reference stays valid for its lifetime.
class CObListBase::CDelegate : public QStyledItemDelegate
{
public:
    explicit CDelegate(CObListBase& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A disabled list takes its disabled colours even in an active window, so that state is
        // tested first.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        // Keeps a DrawCell that draws too far from painting over neighbouring cells; restore()
        // lifts the clip again.
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        m_list.DrawCell(*painter, option.rect, index.row(), index.column());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // With uniform row heights the view applies one measured height to all rows, so
        // m_rowHeight holds for the whole list.
        return {m_list.columnWidth(index.column()), m_list.m_rowHeight};
    }

private:
    CObListBase& m_list;
};

// Rows start at the font's height plus 2, but at least 16 pixels: a font height of 13 gives 16,
// one of 20 gives 22.
CObListBase::CObListBase(QWidget* parent)
    : QTreeView(parent), m_model(new CModel(this)), m_rowHeight(std::max(16, fontMetrics().height() + 2))
{
    // setModel creates the selection model, so ConnectSelection must come after it. Giving the
    // view another model later would leave these connections on the old selection model.
    setModel(m_model);
    setItemDelegate(new CDelegate(*this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    ConnectSelection();
}

CObListBase::~CObListBase() = default;

// The current row and the selection can change in either order, so each handler checks for the
// other half and the later signal reports the row. Selecting a row that is already current arrives
// through the second handler alone. Deselecting reports nothing.
void CObListBase::ConnectSelection()
{
    QItemSelectionModel* selection = selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && selectionModel()->isRowSelected(current.row()))
            OnItemChanged(current.row());
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && selected.contains(current))
            OnItemChanged(current.row());
    });
}

void CObListBase::SetColumns(std::span<const ListColumn> columns)
{
    std::vector<QString> titles;
    for (const ListColumn& column : columns)
        titles.push_back(ToQString(column.title ? column.title : ""));
    // The titles go first: the header has sections to resize only after the model has announced
    // its columns.
    m_model->SetTitles(std::move(titles));
    for (std::size_t i = 0; i < columns.size(); ++i)
        header()->resizeSection(static_cast<int>(i), columns[i].width);
}

void CObListBase::SyncItemCount()
{
    // A negative count is taken as 0.
    m_model->SetRowCount(std::max(0, GetObjectCount()));
    // An unchanged count makes the model stay silent although objects may have been replaced, so
    // the repaint is asked for here.
    viewport()->update();
}

void CObListBase::SetItemSelection(int row, bool select, bool all)
{
    const QModelIndex index = m_model->index(row, 0);
    // Covers a row outside the list, and also a list without columns, where no index is valid.
    if (!index.isValid())
        return;
    QItemSelectionModel* selection = selectionModel();
    // Skipping a row that is already as wished avoids needless selection signals.
    if (selection->isRowSelected(row) != select) {
        QItemSelectionModel::SelectionFlags flags =
            select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        // The view's selection mode limits user input only, not calls on the selection model, so
        // the other rows are cleared explicitly.
        if (select && selectionMode() == QAbstractItemView::SingleSelection)
            flags = QItemSelectionModel::ClearAndSelect;
        selection->select(index, flags | QItemSelectionModel::Rows);
    }
    // Scrolling does not depend on the selection having changed, and also follows a deselection.
    if (all)
        scrollTo(index);
}

void CObListBase::SetRowHeight(int height)
{
    m_rowHeight = height;
    // The delegate's size hint supplies the new height at the next layout; several changes in a
    // row share one layout.
    scheduleDelayedItemsLayout();
}

void CObListBase::OnItemChanged(int)
{
}

void CObListBase::DrawCellText(QPainter& painter, const QRect& cell, const std::string& text)
{
    // Only the left and top edges move: a cell at x 10 with width 50 gives text from 12 with width
    // 48.
    const QRect inner = cell.adjusted(TEXT_LEFT, TEXT_TOP, 0, 0);
    // TextSingleLine treats line breaks as spaces, so a text of several lines stays on one.
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQString(text));
}

void CObListBase::DrawIndexPlaceholder(QPainter& painter, const QRect& cell, int row, int column)
{
    DrawCellText(painter, cell, Sprintf("(%ld,%ld)", row, column));
}

void CObListBase::DrawDiagonalPlaceholder(QPainter& painter, const QRect& cell)
{
    painter.drawLine(cell.topLeft(), cell.bottomRight());
}
