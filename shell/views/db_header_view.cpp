/*
 * Paints a horizontal header of two rows: column titles below, and above them one band for each
 * run of neighboring columns with the same group number. Groups, questions and titles are looked
 * up in the grid model's column descriptions on every call; the view keeps no copy of them.
 * Painting, the group width and the tooltips share the same small lookups, so they agree on where
 * a group begins and what it is called. Pointer moves also pass the column's tooltip text to a
 * status callback, if one is set.
 */
#include "shell/views/db_header_view.h"

#include "engine/database/data_set.h"
#include "foundation/ui/qt_text.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_type_badge.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int ROW_PIXELS = 20;
const QColor GROUP_BACKGROUND(0x80, 0x80, 0x80);
const QColor GROUP_TEXT(0xFF, 0xFF, 0xFF);
const QColor TITLE_BACKGROUND(0xC0, 0xC0, 0xC0);
// White on the light gray of the titles is hard to read; the titles are drawn dark.
const QColor TITLE_TEXT(0x10, 0x10, 0x10);
const QColor SEPARATOR(0xFF, 0xFF, 0xFF);
const QColor GROUP_END(0x40, 0x40, 0x40);
constexpr int TEXT_INDENT = 3;
constexpr int ARROW_ROOM = 10;
constexpr int ARROW_SIZE = 4;
constexpr int GROUP_END_WIDTH = 2;

// Indexed by the group number, 0 to 5. LAST_FIXED_GROUP has to stay the last index of this list;
// higher numbers are treated as question groups.
constexpr const char* FIXED_GROUPS[] = {"Status", "State", "Email", "Counts", "User", "Hidden"};
constexpr long LAST_FIXED_GROUP = 5;

} // namespace

CQNDBHeaderView::CQNDBHeaderView(CQNDBGridModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // Moves without a pressed button must arrive too, since mouseMoveEvent reports the column
    // under the pointer.
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Height of one of the two rows: 20 pixels at 96 dpi, 25 at 120 dpi, or more when the font needs
// it.
int CQNDBHeaderView::RowHeight() const
{
    return std::max(ROW_PIXELS * logicalDpiY() / 96, fontMetrics().height() + 4);
}

QSize CQNDBHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(2 * RowHeight());
    return size;
}

// A column without a description gives -1, so neighboring columns of that kind form a group
// together.
long CQNDBHeaderView::GroupOf(int column) const
{
    const CDataColumnInfo* info = m_model.ColumnInfo(column);
    return info ? info->m_group : -1;
}

// Null for the fixed groups and for a column without a description or a response; callers must
// test the result.
const CQNQuestion* CQNDBHeaderView::QuestionOf(int column) const
{
    const CDataColumnInfo* info = m_model.ColumnInfo(column);
    if (!info || info->m_group <= LAST_FIXED_GROUP || !info->m_response)
        return nullptr;
    return info->m_response->m_question;
}

// Walks left while the group number stays the same: with groups 0, 0, 6, 6, 6, column 4 leads to
// 2. Hidden columns count as well.
int CQNDBHeaderView::GroupStart(int column) const
{
    const long group = GroupOf(column);
    while (column > 0 && GroupOf(column - 1) == group)
        --column;
    return column;
}

int CQNDBHeaderView::GroupEnd(int column) const
{
    const long group = GroupOf(column);
    while (column + 1 < count() && GroupOf(column + 1) == group)
        ++column;
    return column;
}

// The width at which the group's badge and name fit without being cut; 0 when the group's first
// column has no question. The sum mirrors the insets in PaintGroup, so the two must change
// together. With a badge of 20, a name of 60 and an average character of 7 it is 3 + 20 + 3 + 60 +
// 7 + 3 + 2 = 98.
int CQNDBHeaderView::QuestionGroupWidth(int column) const
{
    const int first = GroupStart(column);
    const CQNQuestion* question = QuestionOf(first);
    if (!question)
        return 0;
    const int badge = QuestionTypeBadgeWidth(font(), question->m_type);
    const int name = fontMetrics().horizontalAdvance(ToQString(GroupTitle(first)));
    // A character more than the measure, which rounds each letter's advance.
    return TEXT_INDENT + badge + TEXT_INDENT + name + fontMetrics().averageCharWidth() + TEXT_INDENT + GROUP_END_WIDTH;
}

std::string CQNDBHeaderView::GroupTitle(int column) const
{
    const long group = GroupOf(column);
    if (group >= 0 && group <= LAST_FIXED_GROUP)
        return FIXED_GROUPS[group];
    // A question's group is titled by the question; a column that no response names keeps the title before it.
    for (int c = column; c >= 0 && GroupOf(c) == group; --c)
        if (const CQNQuestion* question = QuestionOf(c))
            return question->GetName();
    // Fixed groups and columns without a description are passed over. Each call starts further
    // left than the one before, so the recursion ends; with no question group to the left the
    // title is empty.
    for (int c = GroupStart(column) - 1; c >= 0; --c)
        if (GroupOf(c) > LAST_FIXED_GROUP)
            return GroupTitle(c);
    return {};
}

void CQNDBHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), TITLE_BACKGROUND);
    const int columns = count();
    if (columns == 0)
        return;
    // Nothing at the left edge gives -1, which becomes the first column. The loops below take
    // logical indexes as places from left to right, so the sections must stay in the model's
    // order.
    const int first = std::max(0, logicalIndexAt(0));
    int last = logicalIndexAt(viewport()->width() - 1);
    // The sections end before the right edge of the viewport, so painting goes on to the last
    // column.
    if (last < 0)
        last = columns - 1;
    for (int column = first; column <= last; ++column)
        if (!isSectionHidden(column))
            PaintTitle(painter, column);
    // Groups come after the titles because their end mark runs down through the title row, which a
    // title's background would cover. The first group starts at its own first column even when
    // that is scrolled out of view, so its band keeps its full extent.
    for (int column = GroupStart(first); column <= last;) {
        int end = column;
        while (end + 1 < columns && GroupOf(end + 1) == GroupOf(column))
            ++end;
        PaintGroup(painter, column, end);
        column = end + 1;
    }
}

void CQNDBHeaderView::PaintTitle(QPainter& painter, int column)
{
    const int height = RowHeight();
    const QRect cell(sectionViewportPosition(column), height, sectionSize(column), height);
    painter.fillRect(cell, TITLE_BACKGROUND);
    painter.setPen(SEPARATOR);
    painter.drawLine(cell.topLeft(), cell.bottomLeft());
    QRect text = cell.adjusted(TEXT_INDENT, 0, -TEXT_INDENT, 0);
    if (m_model.SortColumn() == column) {
        // The arrow points the way the values grow.
        const int x = cell.left() + TEXT_INDENT + ARROW_SIZE;
        const int y = cell.center().y();
        const bool up = m_model.SortOrder() == Qt::AscendingOrder;
        // With y at 30, ascending has its base at 32 and its tip at 27; descending has its base at
        // 28 and its tip at 33.
        const QPoint arrow[] = {{x - ARROW_SIZE, up ? y + ARROW_SIZE / 2 : y - ARROW_SIZE / 2},
                                {x + ARROW_SIZE, up ? y + ARROW_SIZE / 2 : y - ARROW_SIZE / 2},
                                {x, up ? y - ARROW_SIZE / 2 - 1 : y + ARROW_SIZE / 2 + 1}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(TITLE_TEXT);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPolygon(arrow, 3);
        // Switched off again so that the lines drawn after this stay sharp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        text.setLeft(cell.left() + TEXT_INDENT + ARROW_ROOM);
    }
    painter.setPen(TITLE_TEXT);
    const QString title = m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
}

void CQNDBHeaderView::PaintGroup(QPainter& painter, int first, int last)
{
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    // Hidden sections have no width, so a group whose columns are all hidden draws nothing, not
    // even its end mark.
    if (right <= left)
        return;
    const QRect cell(left, 0, right - left, RowHeight());
    painter.fillRect(cell, GROUP_BACKGROUND);
    painter.setPen(SEPARATOR);
    painter.drawLine(cell.topLeft(), cell.bottomLeft());
    // The group's end is marked down through both rows.
    painter.fillRect(QRect(right - GROUP_END_WIDTH, 0, GROUP_END_WIDTH, 2 * RowHeight()), GROUP_END);
    QRect text = cell.adjusted(TEXT_INDENT, 0, -TEXT_INDENT - GROUP_END_WIDTH, 0);
    // The title moves right by the width the badge took. The badge depends on the first column
    // alone, while the title may come from a group further left.
    if (const CQNQuestion* question = QuestionOf(first))
        text.setLeft(text.left() + DrawQuestionTypeBadge(painter, text, question->m_type) + TEXT_INDENT);
    painter.setPen(GROUP_TEXT);
    const QString title = ToQString(GroupTitle(first));
    // A group narrower than its insets would give a negative width here.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, text.width())));
}

// Handles tooltips itself and leaves every other event to the base class. The height of the
// pointer decides between the question's label in the upper row and the column's own tip in the
// lower one.
bool CQNDBHeaderView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int column = logicalIndexAt(help->pos());
    QString tip;
    if (column >= 0) {
        if (help->pos().y() < RowHeight()) {
            // A question's group shows the question's label.
            if (const CQNQuestion* question = QuestionOf(column))
                tip = ToQString(question->m_label);
        } else {
            tip = m_model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        }
    }
    // An empty tip also takes down the one still showing from another column.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

// Outside the columns an empty text clears the status. The base class still gets the move, which
// it needs for resizing sections.
void CQNDBHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_onStatus) {
        const int column = logicalIndexAt(event->position().toPoint());
        m_onStatus(column < 0 ? std::string()
                              : FromQString(m_model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString()));
    }
    QHeaderView::mouseMoveEvent(event);
}

void CQNDBHeaderView::leaveEvent(QEvent* event)
{
    if (m_onStatus)
        m_onStatus({});
    QHeaderView::leaveEvent(event);
}
