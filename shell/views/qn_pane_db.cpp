#include "shell/views/qn_pane_db.h"

#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/serialization.h"
#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/svg_icon.h"
#include "foundation/ui/table_combo_box.h"
#include "platform/core/format.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/app/quorin_app.h"
#include "shell/frames/pane_dialog_bar.h"
#include "shell/views/db_field_list_view.h"
#include "shell/views/db_grid_model.h"
#include "shell/views/db_message_view.h"
#include "shell/views/db_view.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace {

constexpr const char* DATA_QUERY = "SELECT * FROM data ";

// The condition that selects the one record; id 0 selects none.
std::string RecordFilter(long recordId)
{
    return Sprintf("e_Id=%ld", recordId);
}

constexpr ComboTableEntry FILTERS[] = {
    {"All", QUERY_ALL},
    {"Complete", QUERY_DONE},
    {"Incomplete", QUERY_NOT_DONE},
    {"Errors", QUERY_ERRORS},
    {"Reminder Max", QUERY_MAX_REMINDERS},
    {"To Send", QUERY_SEND},
};

constexpr ToolBarButtonEntry RECORD_BUTTONS[] = {
    {ID_RECORD_FIRST, TBBS_BUTTON, 0, nullptr, 0},
    {ID_RECORD_PREV, TBBS_BUTTON, 0, nullptr, 0},
    {ID_RECORD_NEXT, TBBS_BUTTON, 0, nullptr, 0},
    {ID_RECORD_LAST, TBBS_BUTTON, 0, nullptr, 0},
};

const struct
{
    int command;
    const char* icon;
    const char* prompt;
    const char* tip;
} RECORD_BUTTON_LOOKS[] = {
    {ID_RECORD_FIRST, ":/icons/record_first.svg", "Move to first record", "First Record"},
    {ID_RECORD_PREV, ":/icons/record_previous.svg", "Move to previous record", "Previous Record"},
    {ID_RECORD_NEXT, ":/icons/record_next.svg", "Move to next record", "Next Record"},
    {ID_RECORD_LAST, ":/icons/record_last.svg", "Move to final record", "Last Record"},
};

constexpr int RECORD_LABEL_WIDTH = 124;
// The counter has room for as many rows as the table can hold, e_Id being a 32-bit number.
constexpr int LARGEST_ROW_COUNT_DIGITS = 10;
constexpr int RECORD_ICON_PIXELS = 16;
constexpr int COUNTER_FONT_PIXELS = 14;
// The "Record" caption's font and place, as the dialog bar draws it.
constexpr int CAPTION_FONT_PIXELS = 18;
constexpr int CAPTION_INDENT = 5;
constexpr int BAND_PIXELS = 17;
constexpr int COUNTER_GAP = 12;
constexpr int FILTER_LABEL_WIDTH = 362;
constexpr int EXPRESSION_MIN_WIDTH = 90;
constexpr int EXPRESSION_MAX_WIDTH = 700;
// The room between and after the bar's controls.
constexpr int BAR_GAPS = 5 + 15 + 15 + 30;
constexpr int FILTER_MIN_WIDTH = 110;
// The bottom row splits one third to two thirds between the field list and the message.
constexpr int FIELD_LIST_SHARE = 1;
constexpr int MESSAGE_SHARE = 2;
constexpr int HELP_ID = 186;

} // namespace

CQNPaneDB::CQNPaneDB(CQuorinDoc& document, int index, QWidget* parent)
    : CQNPane(document, index, "Database Browsing", "View form data", parent)
{
}

CQNPaneDB::~CQNPaneDB()
{
    // The views go before the record sets that they read.
    for (QObject* child : children())
        if (child->isWidgetType())
            delete child;
}

bool CQNPaneDB::Create()
{
    CQNDoc& data = Document().m_qnDoc;
    if (!data.OpenQuery(&m_gridSet, QUERY_ALL))
        return false;
    // The selected record is read on its own, each time it is selected; a record set over the whole table
    // would fetch every row's key when the pane opens.
    try {
        m_dataSet.m_pDatabase = &data.m_database;
        m_dataSet.m_strFilter = RecordFilter(0);
        m_dataSet.Open(DAO_OPEN_DYNASET, DATA_QUERY);
    } catch (const CException& failure) {
        ReportException(failure, true);
        return false;
    }
    m_dataSet.BuildColumnInfo(data);
    // So that the first selection seeks.
    m_dataSet.m_e_Id = -1;
    SetHelpId(*this, HELP_ID);

    m_model = std::make_unique<CQNDBGridModel>(m_gridSet, m_dataSet, data);
    BuildDialogBar();

    m_rows = new QSplitter(Qt::Vertical);
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setChildrenCollapsible(false);
    m_gridSplitter = new QSplitter(Qt::Vertical, m_rows);
    m_gridSplitter->setObjectName(QStringLiteral("grids"));
    AddGrid();
    AddGrid();
    SplitGrid(false);

    m_bottom = new QSplitter(Qt::Horizontal, m_rows);
    m_bottom->setObjectName(QStringLiteral("records"));
    m_fieldList = new CQNDBFieldListView(*this, m_bottom);
    m_messageView = new CQNDBMessageView(*this, m_bottom);
    SetContent(m_rows);
    LayoutPanes();

    m_activeGrid = m_grids.front();
    m_dataSet.m_e_Id = -1;
    SetPaneView(m_grids.front());
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this, [this] { ReloadRecord(); });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        if (m_keepingRecords)
            return;
        std::vector<std::pair<CQNDBView*, QModelIndex>> places;
        for (CQNDBView* grid : m_grids)
            places.emplace_back(grid, m_model->index(0, 0));
        ShowRows(places);
    });

    // The first record's first field, which selects it in the pane.
    Grid().setCurrentIndex(m_model->index(0, 0));
    if (m_model->rowCount() == 0)
        SelectRecord(0, {});
    UpdateRecordCounter();
    return true;
}

void CQNPaneDB::BuildDialogBar()
{
    CPaneDialogBar& bar = CreateDialogBar();
    bar.AddLine();

    m_recordBar = new CPaneToolBar(IDC_RECORD_BAR, nullptr);
    m_recordBar->CreateButtons(RECORD_BUTTONS, nullptr);
    m_recordBar->setIconSize(QSize(RECORD_ICON_PIXELS, RECORD_ICON_PIXELS));
    for (const auto& look : RECORD_BUTTON_LOOKS) {
        QAction* action = m_recordBar->ActionFor(look.command);
        action->setIcon(SvgIcon(QString::fromLatin1(look.icon)));
        action->setToolTip(QString::fromLatin1(look.tip));
        action->setStatusTip(QString::fromLatin1(look.prompt));
        connect(action, &QAction::triggered, this,
                [this, command = look.command] { ActiveGrid().MoveRecord(command); });
    }
    // All four buttons stay on the bar, however narrow the window.
    m_recordBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar.AddLabel("Record", false, RECORD_LABEL_WIDTH, m_recordBar);

    // The counter stands in the band beside the "Record" caption, white on the band's gray.
    m_counter = new QLabel(&bar);
    m_counter->setObjectName(QStringLiteral("counter"));
    QFont counterFont(QStringLiteral("Arial Black"));
    counterFont.setStyleHint(QFont::SansSerif);
    counterFont.setPixelSize(COUNTER_FONT_PIXELS * logicalDpiY() / 96);
    m_counter->setFont(counterFont);
    // Its own sheet, so that an application style sheet cannot paint another background behind it.
    m_counter->setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; background-color: #808080; }"));
    m_counter->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont captionFont = counterFont;
    captionFont.setPixelSize(CAPTION_FONT_PIXELS * logicalDpiY() / 96);
    const QFontMetrics caption(captionFont);
    const QFontMetrics digits(counterFont);
    int digitWidth = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        digitWidth = std::max(digitWidth, digits.horizontalAdvance(QChar(digit)));
    const int counterWidth = 2 * LARGEST_ROW_COUNT_DIGITS * digitWidth + digits.horizontalAdvance(QChar('/')) + 2;
    m_counter->setGeometry(CAPTION_INDENT + caption.horizontalAdvance(QStringLiteral("Record")) + COUNTER_GAP, 0,
                           counterWidth, std::max(caption.height(), BAND_PIXELS * logicalDpiY() / 96));
    // The record column is as wide as the counter above it at its longest, so that the next caption never covers
    // it and nothing on the bar moves as the count grows.
    m_recordBar->setFixedWidth(std::max(m_recordBar->sizeHint().width(), m_counter->geometry().right() + COUNTER_GAP));

    m_filter = new CTableComboBox;
    m_filter->setObjectName(QString::number(IDC_FILTER));
    m_filter->Bind(FILTERS);
    m_filter->setCurrentIndex(0);
    m_filter->setMinimumWidth(FILTER_MIN_WIDTH);
    connect(m_filter, QOverload<int>::of(&QComboBox::activated), this, [this] { OnSelEndOkFilter(); });
    bar.AddLabel("Filters", false, FILTER_LABEL_WIDTH, m_filter);

    m_expression = new QLineEdit;
    m_expression->setObjectName(QString::number(IDC_EXPRESSION));
    m_expression->setMinimumWidth(EXPRESSION_MIN_WIDTH);
    m_expression->setClearButtonEnabled(true);
    // The named filters are longer than the field; the tip shows the whole condition.
    connect(m_expression, &QLineEdit::textChanged, m_expression,
            [this](const QString& text) { m_expression->setToolTip(text); });
    connect(m_expression, &QLineEdit::returnPressed, this, [this] { OnExecuteQuery(); });
    bar.AddLabel("Expression", true, FILTER_LABEL_WIDTH, m_expression);

    m_execute = new QPushButton(QStringLiteral("Execute/Requery"));
    m_execute->setObjectName(QString::number(IDC_EXECUTE));
    m_execute->setDefault(true);
    m_execute->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_execute, &QPushButton::clicked, this, [this] { OnExecuteQuery(); });
    bar.AddLabel("Execute", true, FILTER_LABEL_WIDTH, m_execute);
}

CQNDBView* CQNPaneDB::AddGrid()
{
    auto* grid = new CQNDBView(*this, *m_model, m_gridSplitter);
    grid->setObjectName(QStringLiteral("grid%1").arg(m_grids.size()));
    m_grids.push_back(grid);
    return grid;
}

void CQNPaneDB::LayoutPanes()
{
    const int height = std::max(2, m_rows->height());
    const int width = std::max(3, m_bottom->width());
    m_rows->setSizes({height / 2, height - height / 2});
    m_bottom->setSizes({width * FIELD_LIST_SHARE / (FIELD_LIST_SHARE + MESSAGE_SHARE),
                        width * MESSAGE_SHARE / (FIELD_LIST_SHARE + MESSAGE_SHARE)});
}

void CQNPaneDB::resizeEvent(QResizeEvent* event)
{
    CQNPane::resizeEvent(event);
    if (m_expression) {
        // The conditions are long: the expression takes the room that the bar's other controls leave.
        const int others = m_recordBar->width() + m_filter->sizeHint().width() + m_execute->sizeHint().width() +
                           BAR_GAPS * logicalDpiX() / 96;
        m_expression->setMinimumWidth(std::clamp(width() - others, EXPRESSION_MIN_WIDTH, EXPRESSION_MAX_WIDTH));
    }
    if (m_rows) {
        // The layout gives the views their new room first.
        layout()->activate();
        LayoutPanes();
    }
}

void CQNPaneDB::SplitGrid(bool split)
{
    const int total = std::max(2, m_gridSplitter->height());
    m_gridSplitter->setSizes(split ? QList<int>{total / 2, total / 2} : QList<int>{total, 0});
}

bool CQNPaneDB::IsGridSplit() const
{
    const QList<int> sizes = m_gridSplitter->sizes();
    return sizes.size() > 1 && sizes[1] > 0;
}

void CQNPaneDB::Refresh()
{
    for (CQNDBView* grid : m_grids)
        grid->SetZoom(theApp ? theApp->m_zoom : grid->Zoom());
    m_messageView->ApplyTextSize();
    CQNPane::Refresh();
}

bool CQNPaneDB::SelectRecord(long recordId, const std::string& fieldName)
{
    int hint = HINT_FIELD;
    if (recordId != m_dataSet.m_e_Id) {
        bool found = false;
        try {
            if (recordId > 0) {
                m_dataSet.m_strFilter = RecordFilter(recordId);
                m_dataSet.Requery();
                found = !m_dataSet.IsEOF();
            }
        } catch (const CException&) {
            // Gone with its database: no record is selected.
            found = false;
        }
        // So that selecting the same id again seeks again.
        if (!found)
            m_dataSet.m_e_Id = 0;
        LoadParseInfo();
        hint = HINT_RECORD;
    } else if (fieldName == m_selectedField) {
        return true;
    }
    m_selectedField = fieldName;
    Notify(hint);
    return true;
}

void CQNPaneDB::ReloadRecord()
{
    const long recordId = m_dataSet.m_e_Id;
    if (recordId <= 0)
        return;
    m_dataSet.m_e_Id = -1;
    SelectRecord(recordId, m_selectedField);
}

void CQNPaneDB::LoadParseInfo()
{
    m_parseInfo.Reset();
    if (m_dataSet.m_e_Id == 0)
        return;
    std::optional<ByteArray> image;
    try {
        image = VariantToByteArray(m_dataSet.GetFieldValue("e_Datamap"));
    } catch (const CException&) {
        return;
    }
    if (!image || image->empty())
        return;
    // A damaged parse result leaves the record shown as never parsed; a box on every move through the grid
    // would stop the operator, so the status bar says it.
    if (LoadObjectFromBytes(*image, m_parseInfo, false)) {
        m_parseInfo.SetLoaded(true);
    } else {
        m_parseInfo.Reset();
        SetStatusText(Sprintf("The parse result of record %ld cannot be read.", m_dataSet.m_e_Id));
    }
}

void CQNPaneDB::Notify(int hint)
{
    for (CQNDBView* grid : m_grids)
        grid->OnPaneUpdate(hint);
    // The grids select their first cell while the pane is still being built.
    if (m_fieldList)
        m_fieldList->OnPaneUpdate(hint);
    if (m_messageView)
        m_messageView->OnPaneUpdate(hint);
    UpdateRecordCounter();
}

void CQNPaneDB::OnExecuteQuery()
{
    CQNDoc& data = Document().m_qnDoc;
    if (!m_gridSet.IsOpen() && !data.OpenQuery(&m_gridSet, QUERY_ALL))
        return;
    const long shown = m_dataSet.m_e_Id;
    m_model->ApplyFilter(FromQString(m_expression->text()));
    // The same first record as before selects nothing new, yet a cycle may have changed it since it was read.
    if (shown > 0 && m_dataSet.m_e_Id == shown)
        ReloadRecord();
    UpdateRecordCounter();
}

void CQNPaneDB::OnSelEndOkFilter()
{
    std::int32_t query = QUERY_ALL;
    m_filter->ExchangeValue(true, query);
    std::string filter;
    if (!Document().m_qnDoc.OpenQuery(nullptr, query, nullptr, &filter))
        return;
    m_expression->setText(ToQString(filter));
    OnExecuteQuery();
}

void CQNPaneDB::UpdateRecordCounter()
{
    if (!m_counter || !m_activeGrid)
        return;
    m_counter->setText(m_activeGrid->RecordCounter());
}

void CQNPaneDB::SetActiveGrid(CQNDBView* grid)
{
    // The grids are being made.
    if (m_grids.empty() || !m_gridSplitter)
        return;
    if (grid == m_grids.front() || IsGridSplit())
        m_activeGrid = grid;
}

void CQNPaneDB::ShowRows(const std::vector<std::pair<CQNDBView*, QModelIndex>>& places)
{
    CQNDBView* const active = m_activeGrid;
    for (const bool activeOne : {false, true})
        for (const auto& [grid, index] : places)
            if ((grid == active) == activeOne && index.isValid()) {
                grid->setCurrentIndex(index);
                grid->scrollTo(index);
            }
    m_activeGrid = active;
    if (m_model->rowCount() == 0)
        SelectRecord(0, {});
    UpdateRecordCounter();
}

void CQNPaneDB::KeepRecordsAcross(const std::function<void()>& change)
{
    struct Place
    {
        CQNDBView* grid;
        long record;
        int column;
    };
    std::vector<Place> before;
    for (CQNDBView* grid : m_grids) {
        const QModelIndex current = grid->currentIndex();
        before.push_back(
            {grid, current.isValid() ? m_model->RecordId(current.row()) : 0, current.isValid() ? current.column() : 0});
    }
    m_keepingRecords = true;
    change();
    m_keepingRecords = false;
    std::vector<std::pair<CQNDBView*, QModelIndex>> places;
    for (const Place& place : before)
        places.emplace_back(place.grid, m_model->index(std::max(m_model->RowOfRecord(place.record), 0), place.column));
    ShowRows(places);
}

void CQNPaneDB::ShowNewRecords()
{
    if (m_model)
        KeepRecordsAcross([this] { m_model->Reload(); });
}

void CQNPaneDB::SetStatusText(const std::string& text)
{
    Document().m_qnDoc.SetStatusText(text);
}

bool CQNPaneDB::OnCommand(int id)
{
    // The message's own text is copied from the message.
    if (id == ID_EDIT_COPY && m_messageView && m_messageView->hasFocus()) {
        m_messageView->copy();
        return true;
    }
    return m_activeGrid && m_activeGrid->OnCommand(id);
}

bool CQNPaneDB::OnUpdateCommand(int id, CCommandState& state)
{
    return m_activeGrid && m_activeGrid->OnUpdateCommand(id, state);
}
