/*
 * Paints one row per target straight from the editor's target list and keeps the two selections in
 * step. The editor calls SyncSelection when its caret reaches other targets and RedrawItem when a
 * label has been read again; a row selected here goes through OnItemChanged to SelectFields in the
 * editor. m_bSyncing stops the first path from setting off the second, which would move the
 * operator's caret.
 */
#include "shell/views/form_edit_list_view.h"

#include "foundation/ui/qt_text.h"
#include "platform/core/format.h"
#include "shell/app/help_viewer.h"
#include "shell/views/form_edit_view.h"

#include <QItemSelectionModel>
#include <QPainter>

namespace {

enum FieldColumn : int
{
    COLUMN_KIND,
    COLUMN_NAME,
    COLUMN_TYPE,
    COLUMN_WIDTH,
    COLUMN_DECIMALS,
    COLUMN_TEXT,
    COLUMN_ERROR,
};

constexpr ListColumn FIELD_COLUMNS[] = {
    {"Kind", 36}, {"Name", 60}, {"Type", 37}, {"Width", 40}, {"Dec.", 36}, {"Text", 150}, {"Error", 1000},
};

constexpr int IMAGE_SIZE = 16;
// A response's picture stands one image to the right, under its question's.
constexpr int RESPONSE_INDENT = 16;
constexpr const char* KIND_IMAGES = ":/icons/editor_field_kinds.svg";
constexpr const char* TYPE_IMAGES = ":/icons/editor_field_tools.svg";
const QColor OWNER_NAME_COLOR(0x80, 0x80, 0x80);
const QColor ERROR_COLOR(0xFF, 0x00, 0x00);
constexpr qreal OWNER_ON_HIGHLIGHT_ALPHA = 0.7;
// The Edit pane's help.
constexpr unsigned EDITOR_HELP_ID = 138;

} // namespace

CFormEditListView::CFormEditListView(CFormEditView& editor, QWidget* parent)
    : CKSObListView<CQNTarget>(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("fieldList"));
    SetHelpId(*this, EDITOR_HELP_ID);
    m_kinds.CreateFromStrip(QString::fromLatin1(KIND_IMAGES), IMAGE_SIZE, IMAGE_SIZE);
    m_types.CreateFromStrip(QString::fromLatin1(TYPE_IMAGES), IMAGE_SIZE, IMAGE_SIZE);
    // A font 14 high gives max(18, 16) = 18, so the image sets the row; one 20 high gives 22.
    SetRowHeight(std::max(IMAGE_SIZE + 2, fontMetrics().height() + 2));
    Bind(&m_editor.Targets(), FIELD_COLUMNS);
}

void CFormEditListView::DrawSubItem(QPainter& painter, const QRect& cell, const CQNTarget& target, int, int column)
{
    const bool question = target.GetType() == TARGET_QUESTION;
    // Null for a response, which leaves its type, width and decimals cells blank.
    const auto* asQuestion = question ? static_cast<const CQNQuestion*>(&target) : nullptr;
    const int imageTop = cell.top() + (cell.height() - IMAGE_SIZE) / 2;
    switch (column) {
    case COLUMN_KIND:
        m_kinds.Draw(painter, question ? 0 : 1, QPoint(cell.left() + (question ? 0 : RESPONSE_INDENT), imageTop));
        break;
    case COLUMN_NAME: {
        const std::string name = target.GetName();
        const auto* owner = question ? nullptr : static_cast<const CQNResponse&>(target).m_question;
        if (!owner) {
            DrawCellText(painter, cell, name);
            break;
        }
        // The owner's part of a response's name in gray, the rest in the row's colour.
        const std::string ownerName = owner->GetName();
        // With an owner called Q1, a response Q1a splits at 2 into a gray Q1 and an a in the row's
        // colour. A name that does not begin with the owner's splits at 0 and is drawn whole in
        // the row's colour.
        const std::size_t split = name.compare(0, ownerName.size(), ownerName) == 0 ? ownerName.size() : 0;
        const QPen pen = painter.pen();
        // On a selected row the gray would not stand out from the highlight: the row's own colour, paler.
        QColor ownerColor = OWNER_NAME_COLOR;
        // The row's state is not passed in; the pen's colour tells whether it is highlighted.
        if (pen.color() == palette().color(QPalette::HighlightedText)) {
            ownerColor = pen.color();
            ownerColor.setAlphaF(OWNER_ON_HIGHLIGHT_ALPHA);
        }
        painter.setPen(ownerColor);
        DrawCellText(painter, cell, name.substr(0, split));
        painter.setPen(pen);
        const int offset = painter.fontMetrics().horizontalAdvance(ToQString(name.substr(0, split)));
        DrawCellText(painter, cell.adjusted(offset, 0, 0, 0), name.substr(split));
        break;
    }
    case COLUMN_TYPE:
        if (asQuestion)
            m_types.Draw(painter, asQuestion->m_type, QPoint(cell.center().x() - IMAGE_SIZE / 2, imageTop));
        break;
    case COLUMN_WIDTH:
        if (asQuestion && target.GetFieldWidth() > 0)
            DrawCellText(painter, cell, Sprintf("%ld", static_cast<long>(target.GetFieldWidth())));
        break;
    case COLUMN_DECIMALS:
        if (asQuestion && asQuestion->GetDecimals() > 0)
            DrawCellText(painter, cell, Sprintf("%ld", static_cast<long>(asQuestion->GetDecimals())));
        break;
    case COLUMN_TEXT:
        DrawCellText(painter, cell, target.m_label);
        break;
    case COLUMN_ERROR: {
        std::string error;
        // Asked at each painting of the cell, so the message follows the target without being
        // stored.
        if (!target.Validate(error)) {
            painter.setPen(ERROR_COLOR);
            DrawCellText(painter, cell, error);
        }
        break;
    }
    default:
        break;
    }
}

void CFormEditListView::SyncSelection(int first, int last)
{
    m_bSyncing = true;
    // The count comes first, so that rows of targets just added exist before they are selected.
    SyncItemCount();
    // From the bottom up, so the last scroll is to the first selected row: 2 to 4 scrolls to 4, 3,
    // then 2. With first at -1 no row passes the test and all are deselected.
    for (int row = GetObjectCount() - 1; row >= 0; --row) {
        const bool selected = first >= 0 && first <= row && row <= last;
        SetItemSelection(row, selected, false);
        if (selected)
            scrollTo(model()->index(row, 0));
    }
    m_bSyncing = false;
}

void CFormEditListView::RedrawItem(int index)
{
    const QModelIndex first = model()->index(index, 0);
    if (!first.isValid())
        return;
    const QRect row = visualRect(first).united(visualRect(model()->index(index, model()->columnCount() - 1)));
    viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
}

void CFormEditListView::OnItemChanged(int row)
{
    if (m_bSyncing)
        return;
    // The run of selected rows that starts here.
    int last = row;
    // Rows 3, 4 and 5 selected and row 3 reported give SelectFields(3, 5); a row beyond the list's
    // end is not selected, which ends the loop.
    while (selectionModel()->isRowSelected(last + 1))
        ++last;
    m_editor.SelectFields(row, last);
}
