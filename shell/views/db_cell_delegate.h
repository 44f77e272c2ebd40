#pragma once
// How the grid's cells are drawn and edited beyond the plain text: the confidence as a bar, the end of each
// column group as a line, the action and the error chosen from their names, and memo texts edited over several
// lines.

#include <QStyledItemDelegate>

class CQNDBCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    void PaintConfidence(QPainter& painter, const QStyleOptionViewItem& option, double value) const;
};
