/*
 * Lists the fields of the pane's current record and tells the pane which one the user picks.
 * OnPaneUpdate brings the pane's selection into the list, refilling it unless only the field
 * changed, and OnCurrentChanged carries a pick the other way. Both raise m_updating while they
 * work, so that neither answers the signals or calls the other one causes. Rows are matched to
 * fields by the name stored in the item, not by their position.
 */
#include "shell/views/db_field_list_view.h"

#include "foundation/ui/qt_text.h"
#include "foundation/ui/rich_edit.h"
#include "foundation/variant_text.h"
#include "shell/app/quorin_app.h"
#include "shell/views/db_type_badge.h"
#include "shell/views/qn_pane_db.h"

#include <QHeaderView>
#include <QRegularExpression>

namespace {

// In the order of the Column enum, whose values index the cells. Widths are for 96 dots per inch.
const struct
{
    const char* title;
    int width;
} COLUMNS[] = {{"", 22}, {"", 28}, {"Field", 130}, {"Value", 200}, {"Response", 200}};

constexpr int FIELD_NAME_ROLE = Qt::UserRole;
// The values' age colours are chosen for a light sheet, which stays light under any theme.
constexpr const char* SHEET_STYLE = "QTreeWidget { background-color: #FFFFFF; color: #000000; }";

// Decides by the name's first two characters: "e_Id" is the record's own field, "email" is not.
bool IsRecordField(const std::string& name)
{
    return name.size() >= 2 && (name[0] == 'e' || name[0] == 'E') && name[1] == '_';
}

} // namespace

CQNDBFieldListView::CQNDBFieldListView(CQNPaneDB& pane, QWidget* parent) : QTreeWidget(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("fieldList"));
    setStyleSheet(SHEET_STYLE);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setColumnCount(static_cast<int>(std::size(COLUMNS)));
    QStringList titles;
    for (const auto& column : COLUMNS)
        titles << QString::fromLatin1(column.title);
    setHeaderLabels(titles);
    // Scaled to the screen: 130 at 144 dots per inch becomes 195. Multiplying first keeps the
    // integer division from losing the fraction.
    for (int i = 0; i < static_cast<int>(std::size(COLUMNS)); ++i)
        setColumnWidth(i, COLUMNS[i].width * logicalDpiX() / 96);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
}

QTreeWidgetItem* CQNDBFieldListView::ItemOfField(const QString& name) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(COLUMN_FIELD, FIELD_NAME_ROLE).toString().compare(name, Qt::CaseInsensitive) == 0)
            return topLevelItem(i);
    return nullptr;
}

void CQNDBFieldListView::OnPaneUpdate(int hint)
{
    // A pick made in this list can come back here through the pane; the row is already current
    // then, and refilling would delete the item in use.
    if (m_updating)
        return;
    m_updating = true;
    if (hint != HINT_FIELD)
        Fill();
    QTreeWidgetItem* item = ItemOfField(ToQString(m_pane.SelectedField()));
    // setCurrentItem emits currentItemChanged, which m_updating keeps from going back to the pane
    // as a new pick.
    if (item) {
        setCurrentItem(item);
        scrollToItem(item);
    } else {
        clearSelection();
    }
    m_updating = false;
}

void CQNDBFieldListView::Fill()
{
    // Deletes every item, so no pointer from ItemOfField may be kept across a refill.
    clear();
    CQNDataSet& record = m_pane.DataSet();
    if (record.m_e_Id == 0 || !record.IsOpen())
        return;
    QList<QTreeWidgetItem*> fixed;
    QList<QTreeWidgetItem*> answers;
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const CDaoFieldInfo field = record.GetFieldInfo(i);
        if (ToQString(field.m_strName).compare(QLatin1String("e_message"), Qt::CaseInsensitive) == 0)
            continue;
        CVariant value;
        // A field that cannot be read loses only its own row; the rest of the record is still
        // listed.
        try {
            value = record.GetFieldValue(i);
        } catch (const CException&) {
            continue;
        }
        if (value.IsNull() || value.IsEmpty() || value.Holds<ByteArray>())
            continue;
        auto* item = new QTreeWidgetItem;
        item->setData(COLUMN_FIELD, FIELD_NAME_ROLE, ToQString(field.m_strName));
        item->setText(COLUMN_FIELD, ToQString(field.m_strName));
        const CDataColumnInfo* info = record.GetColumnInfo(i);
        // Without a column description there is neither question nor response to show, so the row
        // is marked and put among the record's own fields.
        if (!info) {
            item->setText(COLUMN_VALUE, QStringLiteral("error"));
            fixed.push_back(item);
            continue;
        }
        const bool own = IsRecordField(field.m_strName);
        item->setText(COLUMN_KIND, own ? QStringLiteral("\u25cf") : QStringLiteral("\u25cb"));
        item->setToolTip(COLUMN_KIND, own ? QStringLiteral("Record field") : QStringLiteral("Response field"));
        // With a question behind it, the field's tip is the response's label; otherwise it is the
        // column's description.
        if (info->m_response && info->m_response->m_question) {
            const std::int16_t type = info->m_response->m_question->m_type;
            item->setText(COLUMN_TYPE, QuestionTypeMark(type));
            item->setToolTip(COLUMN_TYPE, QuestionTypeName(type));
            item->setToolTip(COLUMN_FIELD, ToQString(info->m_response->m_label));
        } else {
            item->setToolTip(COLUMN_FIELD, ToQString(info->m_description));
        }
        QString text =
            value.Holds<std::string>() ? ToQString(value.Get<std::string>()) : ToQString(VariantToDisplayText(value));
        // Keeps the first line only, so that the rows stay equally high: "one\r\ntwo" shows as
        // "one".
        text = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
        item->setText(COLUMN_VALUE, text);
        const long age = CQuorinApp::GetVariantAgeColor(value);
        // Black is what an old time stamp shows; the theme's own text colour keeps it readable.
        if (age > 0)
            item->setForeground(COLUMN_VALUE, ColorFromRgbNumber(static_cast<std::uint32_t>(age)));
        item->setText(COLUMN_RESPONSE, ToQString(record.GetDisplayText(i)));
        (own ? fixed : answers).push_back(item);
    }
    // Collected in two lists so that the record's own fields come first, while each group keeps
    // the order of the record set.
    addTopLevelItems(fixed);
    addTopLevelItems(answers);
}

void CQNDBFieldListView::OnCurrentChanged(QTreeWidgetItem* current)
{
    // The current item is null when the list loses its last one, which is no pick.
    if (m_updating || !current)
        return;
    m_updating = true;
    m_pane.SelectRecord(m_pane.DataSet().m_e_Id, FromQString(current->data(COLUMN_FIELD, FIELD_NAME_ROLE).toString()));
    m_updating = false;
}
