/*
 * Draws and edits the grid's cells where plain text is not enough. createEditor chooses the widget
 * by column or field type, while setEditorData and setModelData recognise it by its class, so a
 * new kind of editor has to be handled in all three. Changes go out through the model's setData,
 * which checks, converts and stores them; nothing is refused here.
 */
#include "shell/views/db_cell_delegate.h"

#include "engine/database/data_set.h"
#include "shell/views/db_grid_model.h"

#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>

#include <cmath>

namespace {

// The bar's colours: green for the share found, red for the rest.
const QColor FOUND_COLOR(0x00, 0xFF, 0x00);
const QColor MISSING_COLOR(0xFF, 0x00, 0x00);
const QColor BAR_TEXT(0x00, 0x00, 0x00);
constexpr double FULL_PERCENT = 100.0;
constexpr int BAR_MARGIN = 2;
constexpr int GROUP_END_WIDTH = 2;

// Each entry carries its code as item data, so the editor finds and returns codes and never
// depends on the wording of a name.
QComboBox* CodeBox(QWidget* parent, std::span<const CodeName> rows)
{
    auto* box = new QComboBox(parent);
    for (const CodeName& row : rows)
        box->addItem(QString::fromLatin1(row.name), static_cast<int>(row.code));
    return box;
}

// False for an index of another model class, such as a proxy, since the cast then gives null; such
// a cell gets the standard editor.
bool IsMemo(const QModelIndex& index)
{
    const auto* model = dynamic_cast<const CQNDBGridModel*>(index.model());
    const CDataColumnInfo* info = model ? model->ColumnInfo(index.column()) : nullptr;
    return info && info->m_field.m_nType == DAO_MEMO;
}

} // namespace

void CQNDBCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The model gives an invalid variant for a Null confidence, and that cell is then painted as
    // an ordinary empty one instead of a bar at 0 %.
    const QVariant confidence = index.data(CQNDBGridModel::CONFIDENCE_ROLE);
    if (index.column() != GRID_CONFIDENCE || !confidence.isValid())
        QStyledItemDelegate::paint(painter, option, index);
    else
        PaintConfidence(*painter, option, confidence.toDouble());
    // A column group ends in a solid line down through its rows.
    const auto* model = dynamic_cast<const CQNDBGridModel*>(index.model());
    // Drawn last, so that it lies over either kind of cell. QRect::right() is the last pixel
    // inside: a cell from 0 to 99 gets its line on pixels 98 and 99.
    if (model && model->IsGroupEnd(index.column()))
        painter->fillRect(
            QRect(option.rect.right() - GROUP_END_WIDTH + 1, option.rect.top(), GROUP_END_WIDTH, option.rect.height()),
            option.palette.color(QPalette::Mid));
}

void CQNDBCellDelegate::PaintConfidence(QPainter& painter, const QStyleOptionViewItem& option, double value) const
{
    // Only the bar is clamped; the text below shows the value itself, so 120 gives a full bar
    // labelled "120 %".
    const double percent = std::clamp(value, 0.0, FULL_PERCENT);
    const QRect bar = option.rect.adjusted(BAR_MARGIN, BAR_MARGIN, -BAR_MARGIN, -BAR_MARGIN);
    painter.save();
    if (option.state & QStyle::State_Selected)
        painter.fillRect(option.rect, option.palette.highlight());
    // The whole bar is filled red and its left part then covered in green: 75 % of a bar 96 pixels
    // wide makes 72 green pixels.
    painter.fillRect(bar, MISSING_COLOR);
    QRect found = bar;
    found.setWidth(static_cast<int>(std::lround(bar.width() * percent / FULL_PERCENT)));
    painter.fillRect(found, FOUND_COLOR);
    painter.setPen(BAR_TEXT);
    painter.drawText(bar, Qt::AlignCenter, QStringLiteral("%1 %").arg(std::lround(value)));
    painter.restore();
}

QWidget* CQNDBCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (index.column() == GRID_ACTION)
        return CodeBox(parent, CQNDBGridModel::ActionNames());
    if (index.column() == GRID_ERROR)
        return CodeBox(parent, CQNDBGridModel::ErrorNames());
    if (IsMemo(index))
        return new QPlainTextEdit(parent);
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CQNDBCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int code = index.data(Qt::EditRole).toInt();
        int row = box->findData(code);
        if (row < 0) {
            // A code without a name of its own stays choosable as it stands.
            box->addItem(index.data(CQNDBGridModel::RAW_TEXT_ROLE).toString(), code);
            row = box->count() - 1;
        }
        box->setCurrentIndex(row);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        QString value = index.data(Qt::EditRole).toString();
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text->setPlainText(value);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CQNDBCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // An unchanged choice is not written. For the action this matters, because the model's
        // SetAction also resets e_ActionDone and e_ErrNo.
        if (box->currentData() != index.data(Qt::EditRole))
            model->setData(index, box->currentData(), Qt::EditRole);
        return;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        // Stored texts break lines with CR LF.
        QString value = text->toPlainText();
        // The editor returns lines parted by LF alone, so this undoes the replacement made in
        // setEditorData before the comparison with the stored text.
        value.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        if (value != index.data(Qt::EditRole).toString())
            model->setData(index, value, Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
