#pragma once
// The left of the Data pane's bottom row: the selected record's fields with their values, the record's own
// fields first and then the answers, each answer with its question's type and the response it stands for.
// Picking a field selects it in the pane, so the grid and the message follow.

#include <QTreeWidget>

class CQNPaneDB;

class CQNDBFieldListView : public QTreeWidget
{
public:
    enum Column
    {
        COLUMN_KIND = 0,
        COLUMN_TYPE = 1,
        COLUMN_FIELD = 2,
        COLUMN_VALUE = 3,
        COLUMN_RESPONSE = 4,
    };

    CQNDBFieldListView(CQNPaneDB& pane, QWidget* parent);

    // The pane selected another record (HINT_RECORD) or field (HINT_FIELD).
    void OnPaneUpdate(int hint);
    // The row of the field (any case); null when the list has none.
    QTreeWidgetItem* ItemOfField(const QString& name) const;

private:
    void Fill();
    void OnCurrentChanged(QTreeWidgetItem* current);

    CQNPaneDB& m_pane;
    bool m_updating = false;
};
