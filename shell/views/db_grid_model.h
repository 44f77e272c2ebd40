#pragma once
// The rows of the Data pane's grid: one row per record of the pane's record set (the whole table or the rows of
// a filter), one column per field in the table's order. The record set holds only the rows' keys; a row is read
// when the grid shows it, and the few rows shown last are kept, so that a table of 100,000 replies opens as fast
// as one of a thousand.
//
// Every change goes to the database at once and writes only the fields it names: the row is read afresh first,
// so a reply that the processing stored since the row was shown is kept. A value that does not fit its column is
// refused with a message. Every change, and every deletion, also drops the report groups' cached tallies, so
// that the next report counts again. A row deleted elsewhere shows as deleted and takes no edit.

#include "platform/core/variant.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class CDataColumnInfo;
class CQNDataSet;
class CQNDoc;

// The grid's columns that the program treats by their place, Data's fixed columns (Qt column = field number).
enum GridColumn : int
{
    GRID_ID = 0,
    GRID_ACTION = 1,
    GRID_ERROR = 2,
    GRID_ACTION_DONE = 3,
    GRID_NEW = 7,
    GRID_CONFIDENCE = 8,
    GRID_DATE = 9,
    GRID_ADDRESS = 10,
    GRID_REMINDERS = 13,
    GRID_SENT = 16,
};

// An action or error code with the name that the grid shows for it.
struct CodeName
{
    const char* name;
    long code;
};

class CQNDBGridModel : public QAbstractTableModel
{
public:
    // The confidence in percent, for the bar that the grid draws.
    static constexpr int CONFIDENCE_ROLE = Qt::UserRole + 1;
    // The stored value as a CVariant's display text, without the names of codes.
    static constexpr int RAW_TEXT_ROLE = Qt::UserRole + 2;

    // The actions that an operator can give a row, and the errors that a row can have, by name; the first of
    // each is none.
    static std::span<const CodeName> ActionNames();
    static std::span<const CodeName> ErrorNames();

    // The record set is open on Data; the columns are described by the pane's described record set.
    CQNDBGridModel(CQNDataSet& rows, const CQNDataSet& columns, CQNDoc& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the cell's field only. An empty text stores Null.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The column's description; null when it has none.
    const CDataColumnInfo* ColumnInfo(int column) const;
    std::string FieldName(int column) const;
    // The column of the field (any case); -1 when the record set has none.
    int ColumnOfField(const std::string& name) const;
    // The row's e_Id; 0 for a row that is deleted or outside the rows.
    long RecordId(int row) const;
    // The row that shows the record; -1 when the rows do not hold it.
    int RowOfRecord(long recordId) const;
    // The text that the cell shows (names for actions and errors), as the program's text.
    std::string CellText(int row, int column) const;
    // Whether the column is the last of its column group.
    bool IsGroupEnd(int column) const;
    // Whether the cell takes edits at all.
    bool IsEditable(int column) const;

    // Queues the action for the next processing cycle: the row's done flag and error are cleared with it.
    bool SetAction(int row, long action);
    bool ClearError(int row);
    // Deletes the rows (the record set's positions); rows already deleted elsewhere are passed over. The number
    // deleted.
    int DeleteRows(std::vector<int> rows);

    // Orders the rows by the column; memo and long-binary columns refuse with a message and keep the order.
    bool Sort(int column, Qt::SortOrder order);
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    // Shows only the rows of the condition (the query dialect, read only); an empty one shows all. A condition
    // that the database refuses is shown with the database's words and leaves the rows as they were.
    bool ApplyFilter(const std::string& condition);
    // Fetches the keys again with the filter and the order in use.
    void Reload();
    // Forgets the rows read, so that they are read again when shown.
    void Forget();
    // Forgets one row, so that the row being worked on shows what the database holds now.
    void ForgetRow(int row);

private:
    struct Row
    {
        bool deleted = false;
        std::vector<CVariant> values;
    };

    const Row& Load(int row) const;
    std::int16_t FieldType(int column) const;
    CVariant Value(int row, int column) const;
    std::optional<CVariant> ConvertInput(int column, const QVariant& value) const;
    // The number of responses of the single response question whose column it is; -1 for any other column.
    long SingleChoiceResponses(int column) const;
    // The code of a chosen or pasted action or error: a number, or a name of the list; refused with a message
    // otherwise.
    std::optional<long> ConvertCode(int column, const QVariant& value) const;
    // Reads the row afresh, sets the fields and writes them; a failure is shown.
    bool WriteFields(int row, const std::vector<std::pair<std::string, CVariant>>& fields);
    void ClearCachedTallies();
    void RowChanged(int row);
    long MaxReminders() const;

    CQNDataSet& m_rows;
    const CQNDataSet& m_columns;
    CQNDoc& m_document;
    mutable std::unordered_map<int, Row> m_cache;
    mutable std::deque<int> m_cacheOrder;
    mutable std::vector<std::int16_t> m_fieldTypes;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
