#pragma once
// The Data pane ("Database Browsing"): the form's Data table in the grid, with the record navigation, the
// filter choice, the filter expression and "Execute/Requery" on the dialog bar above it, and below it the
// selected record's fields and its message. The grid, the field list and the message view keep one record and
// field selected through SelectRecord. The pane's record sets stay open for its whole life; the form switches
// to another pane before it closes its database.

#include "engine/database/data_set.h"
#include "engine/processing/parse_info.h"
#include "shell/frames/qn_pane.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPaneToolBar;
class CQNDBFieldListView;
class CQNDBGridModel;
class CQNDBMessageView;
class CQNDBView;
class CTableComboBox;
class QLabel;
class QModelIndex;
class QLineEdit;
class QPushButton;
class QSplitter;

// The pane's own controls, by the ids that name them.
enum DataPaneControl : int
{
    IDC_RECORD_BAR = 168,
    IDC_FILTER = 1106,
    IDC_EXPRESSION = 1108,
    IDC_EXECUTE = 1109,
};

// The record bar's commands.
enum RecordCommand : int
{
    ID_RECORD_FIRST = 59648,
    ID_RECORD_LAST = 59649,
    ID_RECORD_NEXT = 59650,
    ID_RECORD_PREV = 59651,
};

// What a selection changed for the views.
enum SelectHint : int
{
    HINT_FIELD = 0,
    HINT_RECORD = 1,
};

class CQNPaneDB : public CQNPane
{
public:
    CQNPaneDB(CQuorinDoc& document, int index, QWidget* parent);
    ~CQNPaneDB() override;

    // Opens the record sets and builds the bar and the views; false when a record set cannot be opened (the
    // document has said why).
    bool Create() override;
    // Takes the application's text size again.
    void Refresh() override;

    // Makes the record and field the selected ones and tells the views: the record's fields and parse result
    // when the record changed, only the field otherwise; nothing when neither changed. A record that is not in
    // the table selects no record.
    bool SelectRecord(long recordId, const std::string& fieldName);
    // Reads the selected record again, as after a change in the grid.
    void ReloadRecord();

    // Stands on the selected record; its e_Id is 0 when none is selected.
    CQNDataSet& DataSet() { return m_dataSet; }
    const std::string& SelectedField() const { return m_selectedField; }
    // The selected record's parse result; not loaded for a record that was never parsed.
    const CQNParseInfo& ParseInfo() const { return m_parseInfo; }

    CQNDBGridModel& Model() { return *m_model; }
    CQNDBView& Grid() { return *m_grids.front(); }
    // The grid that the operator last worked in.
    CQNDBView& ActiveGrid() { return *m_activeGrid; }
    // The second grid becomes the active one only while the grid is split, as only then it is seen.
    void SetActiveGrid(CQNDBView* grid);
    // Shows or removes the second grid below the first.
    void SplitGrid(bool split);
    bool IsGridSplit() const;
    CQNDBFieldListView& FieldList() { return *m_fieldList; }
    CQNDBMessageView& MessageView() { return *m_messageView; }
    CTableComboBox& FilterBox() { return *m_filter; }
    QLineEdit& Expression() { return *m_expression; }
    QLabel& RecordCounter() { return *m_counter; }

    // "Execute/Requery": shows the rows of the expression; a wrong one is shown and changes nothing.
    void OnExecuteQuery();
    // A filter was chosen: its condition goes into the expression, and is executed.
    void OnSelEndOkFilter();
    void UpdateRecordCounter();
    // Runs a change of the rows (a sort, rows added) and keeps every grid on the record that it stood on, or on
    // the first row when the record is gone; the record views go on showing their record.
    void KeepRecordsAcross(const std::function<void()>& change);
    // Rows were added (Quick Add, an import): the grids show them at once, with their filter, their order and
    // their record.
    void ShowNewRecords();
    // In the form window's status bar.
    void SetStatusText(const std::string& text);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

protected:
    // A new size splits the room below the bar evenly between the grid and the record views, and the record
    // views one third to two thirds.
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutPanes();
    void BuildDialogBar();
    CQNDBView* AddGrid();
    void LoadParseInfo();
    void Notify(int hint);
    // Every grid on the row, the active one last so that the pane selects its record.
    void ShowRows(const std::vector<std::pair<CQNDBView*, QModelIndex>>& places);

    // The selected record alone, and the descriptions of Data's columns.
    CQNDataSet m_dataSet;
    // The rows of the grid.
    CQNDataSet m_gridSet;
    std::string m_selectedField;
    CQNParseInfo m_parseInfo;
    std::unique_ptr<CQNDBGridModel> m_model;

    CPaneToolBar* m_recordBar = nullptr;
    QLabel* m_counter = nullptr;
    CTableComboBox* m_filter = nullptr;
    QLineEdit* m_expression = nullptr;
    QPushButton* m_execute = nullptr;
    QSplitter* m_rows = nullptr;
    QSplitter* m_gridSplitter = nullptr;
    QSplitter* m_bottom = nullptr;
    std::vector<CQNDBView*> m_grids;
    CQNDBView* m_activeGrid = nullptr;
    // Set while KeepRecordsAcross changes the rows; a reset then leaves the grids to it.
    bool m_keepingRecords = false;
    CQNDBFieldListView* m_fieldList = nullptr;
    CQNDBMessageView* m_messageView = nullptr;
};
