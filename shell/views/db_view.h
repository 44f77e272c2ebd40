#pragma once
// The Data pane's grid: the rows of the form's Data table under the two header rows of groups and titles, with
// check boxes, the confidence bar, the colours that flag old time stamps, mail errors and exhausted reminders,
// and the sorted column. Moving the current cell selects the record and field in the pane, which the record
// views follow; a selection made there moves the current cell here.
//
// The operator edits cells, gives rows the action "Parse" or "Reparse" or clears their error (the next cycle
// takes them), deletes records after a question, cuts, copies and pastes cells, finds and replaces text,
// zooms, and prints. The pane may show two of these views over the same rows.

#include "shell/frames/command_target.h"

#include <QTableView>

#include <vector>

class CQNDBFindDialog;
class CQNDBGridModel;
class CQNDBHeaderView;
class CQNPaneDB;
class QPrinter;

// The grid's own zoom commands.
enum GridZoomCommand : int
{
    ID_ZOOM_IN = 32846,
    ID_ZOOM_OUT = 32847,
    ID_ZOOM_100 = 32848,
};

class CQNDBView : public QTableView, public CCommandTarget
{
public:
    CQNDBView(CQNPaneDB& pane, CQNDBGridModel& model, QWidget* parent);

    // The pane selected another record (HINT_RECORD) or field (HINT_FIELD).
    void OnPaneUpdate(int hint);
    // The current cell as the pane's dialog bar counts it: "row/rows".
    QString RecordCounter() const;
    // Zoom in percent, as the grid draws its text.
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);

    // The rows that the command acts on: the selected ones, or the current row.
    std::vector<int> SelectedRows() const;
    // Asks, then deletes the selected records; the number deleted.
    int DeleteSelectedRecords();
    // Queues the action for the selected rows.
    void SetActionOfSelection(long action);
    void ClearErrorOfSelection();
    void CopySelection() const;
    void CutSelection();
    void Paste();
    // The next cell from the current one, row by row, whose text holds the text; false at the end.
    bool FindNext(const QString& text, Qt::CaseSensitivity sensitivity);
    // Replaces the text in the current cell when it holds it, then finds the next.
    bool ReplaceCurrent(const QString& text, const QString& replacement, Qt::CaseSensitivity sensitivity);
    int ReplaceAll(const QString& text, const QString& replacement, Qt::CaseSensitivity sensitivity);
    // The rows (the selected ones when several are, else all) onto the printer's pages.
    void Print(QPrinter& printer);
    // Moves to the first, previous, next or last record.
    void MoveRecord(int command);
    // Sorts by the column; a second sort of the same column turns the order round. The same record stays
    // selected, in its new row, and comes into view.
    void SortByColumn(int column);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CCommandState& state) override;

protected:
    void commitData(QWidget* editor) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyColumnLayout();
    void ApplyZoom();
    // How much wider than their stored widths the columns are drawn, for the grid's font and zoom.
    double TextScale() const;
    // Every visible cell's text for the clipboard, rows by line, cells by tab.
    QString SelectionText() const;
    bool CellMatches(int row, int column, const QString& text, Qt::CaseSensitivity sensitivity) const;
    void ShowFindDialog(bool replace);
    // Finds the text last looked for once more; asks for it when there was none.
    void FindAgain();

    CQNPaneDB& m_pane;
    CQNDBGridModel& m_model;
    CQNDBHeaderView* m_header;
    CQNDBFindDialog* m_findDialog = nullptr;
    int m_zoom = 100;
    int m_laidOutColumns = 0;
    bool m_shown = false;
    // Set while the view itself moves the current cell for the pane.
    bool m_following = false;
};
