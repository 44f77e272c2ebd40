/*
 * Gives the grid its cells from an open record set and writes edits back one row at a time. Reads
 * go through Load, which moves the record set to the row and keeps the values in a bounded cache,
 * so the set's current position is shared state that a mere read can change. setData converts and
 * checks input, then WriteFields stores it, drops the cached row and clears the report tallies.
 * Sorting, filtering and deleting requery inside a model reset, because row numbers then stand for
 * other records.
 */
#include "shell/views/db_grid_model.h"

#include "engine/database/data_set.h"
#include "engine/database/report_sets.h"
#include "engine/document/qn_doc.h"
#include "foundation/errors.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/rich_edit.h"
#include "foundation/variant_text.h"
#include "platform/core/format.h"
#include "shell/app/quorin_app.h"

#include <QColor>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rows kept after they were shown: a few screens' worth, whatever the table's size.
constexpr std::size_t CACHE_ROWS = 512;
// Red is in the low byte, as in a Windows COLORREF, not first as in QColor's arguments.
constexpr std::uint32_t RED = 0x0000FF;
const QColor SORTED_BACKGROUND(0x00, 0x80, 0x00);
const QColor SORTED_TEXT(0xFF, 0xFF, 0xFF);
// Both ends belong to the range; an error in it also turns the row's address red.
constexpr long MAIL_ERROR_FIRST = 1000;
constexpr long MAIL_ERROR_LAST = 1999;
// Keeps the scaled amount within 64 bits: at the usual currency scale of 10,000 this makes 9.2e18,
// just under the limit of about 9.22e18.
constexpr double LARGEST_CURRENCY = 9.2e14;

// Serves the choice box and the names typed as text alike. The empty name is a real entry, so
// clearing the text sets ACTION_NONE.
constexpr CodeName ACTION_NAMES[] = {
    {"", ACTION_NONE},
    {"Done", ACTION_DONE},
    {"Initial", ACTION_INITIAL},
    {"Reminder", ACTION_REMINDER},
    {"Verification", ACTION_VERIFICATION},
    {"Quick Msg.", ACTION_QUICK_MSG},
    {"Parse", ACTION_PARSE},
    {"Reparse", ACTION_REPARSE},
    {"Review", ACTION_REVIEW},
};
constexpr CodeName ERROR_NAMES[] = {
    {"", ERRNO_NONE},
    {"Unknown Operation", ERRNO_UNKNOWN_OPERATION},
    {"Parsing Error", ERRNO_PARSING},
    {"Error Sending", ERRNO_SENDING},
    {"Bad Address", ERRNO_BAD_ADDRESS},
    {"Refused For Now", ERRNO_DEFERRED},
};

// Relies on the flag columns standing together in the grid's column enum; a column put between
// them would be treated as a check box.
bool IsFlagColumn(int column)
{
    return column >= GRID_ACTION_DONE && column <= GRID_NEW;
}

bool IsCountColumn(int column)
{
    return column >= GRID_REMINDERS && column <= GRID_SENT;
}

bool IsNumberType(std::int16_t type)
{
    switch (type) {
    case DAO_BYTE:
    case DAO_INTEGER:
    case DAO_LONG:
    case DAO_CURRENCY:
    case DAO_SINGLE:
    case DAO_DOUBLE:
        return true;
    default:
        return false;
    }
}

// Any nonzero number is true, -1 as well as 1; a value that does not convert is false.
bool IsTrue(const CVariant& value)
{
    const std::optional<long> number = VariantToLong(value);
    return number && *number != 0;
}

QVariant ToQDateTime(const CDateTime& date)
{
    const std::optional<CDateTime::Parts> parts = date.Split();
    if (!parts)
        return QString();
    return QDateTime(QDate(parts->year, parts->month, parts->day), QTime(parts->hour, parts->minute, parts->second));
}

std::optional<CDateTime> ParseDate(const QString& text)
{
    // Tried in this order, and the whole text must match. The first is the form that ConvertInput
    // makes from a date editor's value.
    static const char* const FORMATS[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "MM/dd/yy hh:mm AP",
                                          "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy HH:mm", "MM/dd/yyyy", "MM/dd/yy"};
    for (const char* format : FORMATS) {
        // Qt reads a two-digit year as 19yy: "12/31/26" arrives as 1926 and is moved to 2026
        // below, while "12/31/85" stays 1985.
        QDateTime parsed = QDateTime::fromString(text, QString::fromLatin1(format));
        if (!parsed.isValid())
            continue;
        // Two-digit years are of this century, as the grid shows them.
        if (parsed.date().year() < 1970 && QString::fromLatin1(format).contains("yy") &&
            !QString::fromLatin1(format).contains("yyyy"))
            parsed = parsed.addYears(100);
        return CDateTime::FromParts(parsed.date().year(), parsed.date().month(), parsed.date().day(),
                                    parsed.time().hour(), parsed.time().minute(), parsed.time().second());
    }
    return std::nullopt;
}

// A value as the program shows it; Null shows nothing.
std::string ValueText(const CVariant& value)
{
    if (value.IsNull() || value.IsEmpty())
        return {};
    if (const std::string* text = std::get_if<std::string>(&value.GetValue()))
        return *text;
    return VariantToDisplayText(value);
}

// The value as an editor starts with it: numbers without their currency sign, so that they can be typed over.
QVariant EditValue(const CVariant& value)
{
    if (value.IsNull() || value.IsEmpty())
        return QString();
    // A real date goes out as a QDateTime, for which Qt's standard delegate offers a date editor;
    // an invalid one falls through to text.
    if (value.Holds<CDateTime>() && value.Get<CDateTime>().IsValid())
        return ToQDateTime(value.Get<CDateTime>());
    if (value.Holds<CCurrency>())
        return QString::number(value.Get<CCurrency>().ToDouble(), 'f', 2);
    // Fifteen digits show 0.1 as typed, without the binary rounding that 17 digits would bring
    // out.
    if (value.Holds<double>())
        return QString::number(value.Get<double>(), 'g', 15);
    // Widened to double, a float 0.1 is 0.100000001490116; seven digits give 0.1 again.
    if (value.Holds<float>())
        return QString::number(static_cast<double>(value.Get<float>()), 'g', 7);
    // The same letters that ConvertInput takes back.
    if (value.Holds<bool>())
        return value.Get<bool>() ? QStringLiteral("Y") : QStringLiteral("N");
    return ToQString(ValueText(value));
}

} // namespace

std::span<const CodeName> CQNDBGridModel::ActionNames()
{
    return ACTION_NAMES;
}

std::span<const CodeName> CQNDBGridModel::ErrorNames()
{
    return ERROR_NAMES;
}

// Keeps references only, so both record sets and the document must outlive the model. rows is
// moved, edited and requeried here; columns is asked only for column descriptions.
CQNDBGridModel::CQNDBGridModel(CQNDataSet& rows, const CQNDataSet& columns, CQNDoc& document, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(columns), m_document(document)
{
}

int CQNDBGridModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    if (parent.isValid() || !m_rows.IsOpen())
        return 0;
    return static_cast<int>(m_rows.GetRecordCount());
}

int CQNDBGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rows.IsOpen())
        return 0;
    return m_rows.GetFieldCount();
}

std::int16_t CQNDBGridModel::FieldType(int column) const
{
    // Asked for every cell drawn; the record set's description is copied once.
    if (m_fieldTypes.size() != static_cast<std::size_t>(columnCount())) {
        m_fieldTypes.clear();
        for (int field = 0; field < columnCount(); ++field)
            m_fieldTypes.push_back(m_rows.GetFieldInfo(field).m_nType);
    }
    // A column outside the set counts as text, so callers need no check of their own.
    if (column < 0 || column >= static_cast<int>(m_fieldTypes.size()))
        return DAO_TEXT;
    return m_fieldTypes[static_cast<std::size_t>(column)];
}

// The description set must have its columns in the same order as the rows' set, because one index
// is used for both.
const CDataColumnInfo* CQNDBGridModel::ColumnInfo(int column) const
{
    return m_columns.GetColumnInfo(column);
}

std::string CQNDBGridModel::FieldName(int column) const
{
    if (!m_rows.IsOpen() || column < 0 || column >= m_rows.GetFieldCount())
        return {};
    return m_rows.GetFieldInfo(column).m_strName;
}

// Ignores case; -1 for an empty or unknown name.
int CQNDBGridModel::ColumnOfField(const std::string& name) const
{
    if (name.empty())
        return -1;
    const QString wanted = ToQString(name);
    for (int column = 0; column < columnCount(); ++column)
        if (ToQString(FieldName(column)).compare(wanted, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// The reference is good only until the row leaves the cache, which the next Load may cause. Use it
// at once or take a copy through Value.
const CQNDBGridModel::Row& CQNDBGridModel::Load(int row) const
{
    // A hit does not move the record set and does not renew the row's place: rows leave in the
    // order they were loaded.
    if (const auto found = m_cache.find(row); found != m_cache.end())
        return found->second;
    Row loaded;
    try {
        m_rows.SetAbsolutePosition(row);
        if (m_rows.IsDeleted()) {
            loaded.deleted = true;
        } else {
            const int count = m_rows.GetFieldCount();
            loaded.values.reserve(static_cast<std::size_t>(count));
            for (int field = 0; field < count; ++field)
                loaded.values.push_back(m_rows.GetFieldValue(field));
        }
    } catch (const CException&) {
        // Deleted by another record set since the keys were fetched.
        loaded.deleted = true;
        // Drops the fields read before the failure, so that no half-read row is shown.
        loaded.values.clear();
    }
    // The map and the order list must hold the same rows. With rows 0 to 511 kept, loading row 512
    // drops row 0.
    if (m_cacheOrder.size() >= CACHE_ROWS) {
        m_cache.erase(m_cacheOrder.front());
        m_cacheOrder.pop_front();
    }
    m_cacheOrder.push_back(row);
    return m_cache.emplace(row, std::move(loaded)).first->second;
}

CVariant CQNDBGridModel::Value(int row, int column) const
{
    const Row& loaded = Load(row);
    // A deleted row and an unknown column read as Null, so a caller that must tell them from an
    // empty field asks Load.
    if (loaded.deleted || column < 0 || column >= static_cast<int>(loaded.values.size()))
        return CVariant::MakeNull();
    return loaded.values[static_cast<std::size_t>(column)];
}

// 0 stands for no record: a row outside the grid, a deleted one or one without an id.
long CQNDBGridModel::RecordId(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return VariantToLong(Value(row, GRID_ID)).value_or(0);
}

int CQNDBGridModel::RowOfRecord(long recordId) const
{
    if (recordId <= 0 || !m_rows.IsOpen())
        return -1;
    // A record's e_Id is the key of its row.
    const long row = m_rows.FindPosition(recordId);
    // The id is read back from the row found: a deleted row gives 0, so its record is answered
    // with -1 instead of a dead row.
    return row >= 0 && RecordId(static_cast<int>(row)) == recordId ? static_cast<int>(row) : -1;
}

long CQNDBGridModel::MaxReminders() const
{
    const CPrefsSection* section = m_document.GetSettings(PREFS_REMINDER);
    // The cast relies on PREFS_REMINDER naming a CPrefsReminder section; without a section the
    // limit is 0.
    return section ? static_cast<const CPrefsReminder*>(section)->m_maxReminders : 0;
}

// The full text of a cell, several lines included. Codes are turned into names by the record set,
// so a code missing from the choice lists still gets whatever text the set has for it.
std::string CQNDBGridModel::CellText(int row, int column) const
{
    const CVariant value = Value(row, column);
    switch (column) {
    case GRID_ACTION:
        return value.IsNull() ? std::string() : m_rows.GetActionName(VariantToLong(value).value_or(0));
    case GRID_ERROR:
        return value.IsNull() ? std::string() : m_rows.GetErrorText(VariantToLong(value).value_or(0));
    default:
        break;
    }
    if (IsFlagColumn(column))
        return value.IsNull() ? std::string() : (IsTrue(value) ? "Y" : "N");
    return ValueText(value);
}

bool CQNDBGridModel::IsGroupEnd(int column) const
{
    const CDataColumnInfo* info = ColumnInfo(column);
    const CDataColumnInfo* next = ColumnInfo(column + 1);
    // The last described column ends its group as well. With groups 1, 1, 2 the line follows the
    // second and the third column.
    return info && (!next || next->m_group != info->m_group);
}

bool CQNDBGridModel::IsEditable(int column) const
{
    // The id is the key by which RowOfRecord finds a row, so it stays fixed.
    if (column == GRID_ID || column < 0 || column >= columnCount())
        return false;
    return FieldType(column) != DAO_LONG_BINARY;
}

QVariant CQNDBGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // A deleted row keeps its place until the next requery, so that the rows below it do not
        // shift under the user.
        if (Load(row).deleted)
            return column == GRID_ID ? QStringLiteral("#Deleted") : QString();
        // The check box and the delegate's bar stand for these values; text would be drawn in
        // addition.
        if (IsFlagColumn(column) || column == GRID_CONFIDENCE)
            return {};
        QString text = ToQString(CellText(row, column));
        // A cell shows one line; the record views show the whole text.
        const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        // "one\r\ntwo" is shown as "one" and an ellipsis.
        if (lineEnd >= 0)
            text = text.left(lineEnd) + QStringLiteral(" \u2026");
        return text;
    }
    case Qt::EditRole:
        // An int, as the choice box stores its codes, so that the delegate can find and compare
        // them. Null counts as 0.
        if (column == GRID_ACTION || column == GRID_ERROR)
            return static_cast<int>(VariantToLong(Value(row, column)).value_or(0));
        return EditValue(Value(row, column));
    // Uncut text; the delegate uses it to name a code that its list lacks.
    case RAW_TEXT_ROLE:
        return ToQString(CellText(row, column));
    case Qt::CheckStateRole:
        if (!IsFlagColumn(column) || Load(row).deleted)
            return {};
        return IsTrue(Value(row, column)) ? Qt::Checked : Qt::Unchecked;
    case CONFIDENCE_ROLE: {
        const CVariant value = Value(row, column);
        // No value, unlike 0, tells the delegate to draw no bar.
        if (value.IsNull())
            return {};
        return VariantToDouble(value).value_or(0.0);
    }
    case Qt::ForegroundRole: {
        // Comes first, so in the sorted column white on green replaces the warning colours, which
        // would be hard to read there.
        if (column == m_sortColumn)
            return SORTED_TEXT;
        if (Load(row).deleted)
            return {};
        if (column == GRID_ERROR)
            return ColorFromRgbNumber(RED);
        if (column == GRID_DATE) {
            const long colour = CQuorinApp::GetVariantAgeColor(Value(row, column));
            // Black is what an old time stamp shows; the theme's own text colour stays readable on any background.
            if (colour > 0)
                return ColorFromRgbNumber(static_cast<std::uint32_t>(colour));
            return {};
        }
        if (column == GRID_ADDRESS) {
            // The address takes its colour from another column, one reason why RowChanged repaints
            // the whole row.
            const long error = VariantToLong(Value(row, GRID_ERROR)).value_or(0);
            if (error >= MAIL_ERROR_FIRST && error <= MAIL_ERROR_LAST)
                return ColorFromRgbNumber(RED);
        }
        if (column == GRID_REMINDERS) {
            const CVariant reminders = Value(row, column);
            // Reaching the limit is enough: with a maximum of 3, a count of 3 is red and 2 is not.
            if (!reminders.IsNull() && VariantToLong(reminders).value_or(0) >= MaxReminders())
                return ColorFromRgbNumber(RED);
        }
        return {};
    }
    case Qt::BackgroundRole:
        if (column == m_sortColumn)
            return SORTED_BACKGROUND;
        return {};
    case Qt::TextAlignmentRole: {
        if (IsCountColumn(column))
            return QVariant::fromValue(Qt::AlignCenter);
        // The action and the error show names, though they hold numbers.
        if (column == GRID_ACTION || column == GRID_ERROR)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == GRID_ID || IsNumberType(FieldType(column)))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ToolTipRole: {
        if (FieldType(column) != DAO_TEXT && FieldType(column) != DAO_MEMO)
            return {};
        const std::string text = CellText(row, column);
        if (text.empty())
            return {};
        constexpr std::size_t TIP_CHARACTERS = 400;
        return ToQString(text.substr(0, TIP_CHARACTERS));
    }
    default:
        return {};
    }
}

QVariant CQNDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const CDataColumnInfo* info = ColumnInfo(section);
    switch (role) {
    case Qt::DisplayRole:
        // A column without a description is headed by its field name.
        return info ? ToQString(info->m_title) : ToQString(FieldName(section));
    case Qt::ToolTipRole:
    case Qt::StatusTipRole:
        return info ? ToQString(info->m_description) : QString();
    default:
        return {};
    }
}

Qt::ItemFlags CQNDBGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Such cells can still be selected.
    if (Load(index.row()).deleted || !IsEditable(index.column()))
        return flags;
    // Checkable but not editable: a click toggles the flag through CheckStateRole, and no text
    // editor opens over the box.
    if (IsFlagColumn(index.column()))
        return flags | Qt::ItemIsUserCheckable;
    return flags | Qt::ItemIsEditable;
}

// True only when the database took the change. The change signal comes from WriteFields, so none
// is emitted here.
bool CQNDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !IsEditable(index.column()) || Load(index.row()).deleted)
        return false;
    const int row = index.row();
    const int column = index.column();
    const std::string name = FieldName(column);
    if (role == Qt::CheckStateRole) {
        if (!IsFlagColumn(column))
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        return WriteFields(row, {{name, CVariant(checked)}});
    }
    if (role != Qt::EditRole)
        return false;
    if (column == GRID_ACTION || column == GRID_ERROR) {
        const std::optional<long> code = ConvertCode(column, value);
        if (!code)
            return false;
        // Choosing an action changes more than its own field, so it does not take the plain path
        // below.
        if (column == GRID_ACTION)
            return SetAction(row, *code);
        if (*code == ERRNO_NONE)
            return ClearError(row);
        return WriteFields(row, {{name, CVariant(static_cast<std::int32_t>(*code))}});
    }
    // Flags arrive here too when they are given as text under EditRole, and take words such as Y
    // or N.
    const std::optional<CVariant> converted = ConvertInput(column, value);
    if (!converted)
        return false;
    // An address that the operator types is his own: the row is no longer one that only a web answer gave.
    if (EqualNoCase(name, "e_Addr"))
        return WriteFields(row, {{name, *converted}, {"e_New", CVariant(false)}});
    return WriteFields(row, {{name, *converted}});
}

// Takes a code from the choice box, a number as text or a name in any case. Numbers are not
// compared with the list, so a code without a name can be entered; an unknown word is reported and
// refused.
std::optional<long> CQNDBGridModel::ConvertCode(int column, const QVariant& value) const
{
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    const QString text = value.toString().trimmed();
    bool number = false;
    const long code = text.toLong(&number);
    if (number)
        return code;
    for (const CodeName& row : column == GRID_ACTION ? ActionNames() : ErrorNames())
        if (text.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.code;
    m_document.ReportError(
        Sprintf("'%s' is no %s that the grid knows.", FromQString(text), column == GRID_ACTION ? "action" : "error"));
    return std::nullopt;
}

// Two kinds of "nothing" come back: nullopt means refused, with the reason already reported, and a
// Null variant means that the field is to be emptied.
std::optional<CVariant> CQNDBGridModel::ConvertInput(int column, const QVariant& input) const
{
    const CDaoFieldInfo field = m_rows.GetFieldInfo(column);
    // A date editor's value is turned into text so that dates take one path, through ParseDate.
    const QString text = input.typeId() == QMetaType::QDateTime
                             ? input.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : input.toString();
    const QString trimmed = text.trimmed();
    const auto refuse = [&](const std::string& reason) -> std::optional<CVariant> {
        m_document.ReportError(
            Sprintf("'%s' does not fit the column '%s': %s.", FromQString(text), field.m_strName, reason));
        return std::nullopt;
    };
    // Blank input empties the field. Text and memo columns are left out because spaces are content
    // there.
    if (trimmed.isEmpty() && field.m_nType != DAO_TEXT && field.m_nType != DAO_MEMO) {
        if (field.m_bRequired)
            return refuse("it needs a value");
        return CVariant::MakeNull();
    }
    switch (field.m_nType) {
    case DAO_BOOLEAN: {
        // -1 is listed because Access databases store True as that number.
        static const char* const YES[] = {"y", "yes", "true", "-1", "1"};
        static const char* const NO[] = {"n", "no", "false", "0"};
        const QString lower = trimmed.toLower();
        for (const char* word : YES)
            if (lower == QLatin1String(word))
                return CVariant(true);
        for (const char* word : NO)
            if (lower == QLatin1String(word))
                return CVariant(false);
        return refuse("it takes Y or N");
    }
    case DAO_BYTE:
    case DAO_INTEGER:
    case DAO_LONG: {
        bool ok = false;
        // Also fails on a number too long for 64 bits, so the ranges are compared only after ok is
        // checked.
        const qlonglong number = trimmed.toLongLong(&ok);
        const struct
        {
            std::int16_t type;
            qlonglong low;
            qlonglong high;
        } RANGES[] = {{DAO_BYTE, 0, 255},
                      {DAO_INTEGER, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()},
                      {DAO_LONG, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}};
        if (!ok)
            return refuse("it takes a whole number");
        for (const auto& range : RANGES)
            if (range.type == field.m_nType && (number < range.low || number > range.high))
                return refuse(Sprintf("it takes a whole number from %ld to %ld", static_cast<long>(range.low),
                                      static_cast<long>(range.high)));
        // A single response's column holds the number of the response chosen, 0 for none; any other number
        // would be shown as no answer and counted as one that nobody can give.
        if (const long responses = SingleChoiceResponses(column); responses >= 0 && (number < 0 || number > responses))
            return refuse(Sprintf("it takes the number of one of the question's responses, from 1 to %ld", responses));
        // All three types travel as a 32-bit number; the range check above ensures that the cast
        // loses nothing. A byte column has already refused 300.
        return CVariant(static_cast<std::int32_t>(number));
    }
    case DAO_SINGLE:
    case DAO_DOUBLE:
    case DAO_CURRENCY: {
        QString number = trimmed;
        // Only a leading sign is taken off: "$12.50" becomes 12.50.
        if (field.m_nType == DAO_CURRENCY && number.startsWith('$'))
            number.remove(0, 1);
        bool ok = false;
        const double value = number.toDouble(&ok);
        // Qt also reads "inf" and "nan" as numbers, hence the second test.
        if (!ok || !std::isfinite(value))
            return refuse("it takes a number");
        if (field.m_nType == DAO_SINGLE && std::fabs(value) > std::numeric_limits<float>::max())
            return refuse("the number is too large");
        if (field.m_nType == DAO_CURRENCY) {
            // Must come before llround, whose result is undefined for an amount beyond 64 bits.
            if (std::fabs(value) > LARGEST_CURRENCY)
                return refuse("the amount is too large");
            return CVariant(CCurrency{std::llround(value * CCurrency::SCALE)});
        }
        return CVariant(value);
    }
    case DAO_DATE: {
        const std::optional<CDateTime> date = ParseDate(trimmed);
        if (!date)
            return refuse("it takes a date such as 2026-12-31 17:30");
        return CVariant(*date);
    }
    case DAO_TEXT: {
        std::string bytes = FromQString(text);
        // A field that states no size has the default one. The limit is compared with the length
        // in bytes of the converted text, not with QString's length.
        const long size = field.m_lSize > 0 ? field.m_lSize : DAO_DEFAULT_TEXT_SIZE;
        if (static_cast<long>(bytes.size()) > size)
            return refuse(
                Sprintf("it holds at most %ld characters, and this has %ld", size, static_cast<long>(bytes.size())));
        // Emptied text is stored as Null, not as an empty string.
        if (bytes.empty())
            return CVariant::MakeNull();
        return CVariant(std::move(bytes));
    }
    case DAO_MEMO: {
        std::string bytes = FromQString(text);
        if (bytes.empty())
            return CVariant::MakeNull();
        return CVariant(std::move(bytes));
    }
    default:
        return refuse("the grid cannot change it");
    }
}

// -1 means that the column is no single choice and has no limit; 0 means a single choice without
// responses, where only 0 is accepted.
long CQNDBGridModel::SingleChoiceResponses(int column) const
{
    const CDataColumnInfo* info = ColumnInfo(column);
    const CQNQuestion* question = info && info->m_response ? info->m_response->m_question : nullptr;
    if (!question || !question->IsSingleChoice())
        return -1;
    long responses = 0;
    // The form's targets are of several classes, and the cast passes over those that are not
    // responses. The result is the highest response number, not how many there are.
    for (int i = 0; i < m_document.m_formInfo.m_targets.GetSize(); ++i)
        if (const auto* response = dynamic_cast<const CQNResponse*>(m_document.m_formInfo.m_targets.GetAt(i));
            response && response->m_question == question)
            responses = std::max<long>(responses, response->m_number);
    return responses;
}

// Stores all the given fields in one Update, so that fields which belong together change together.
// False means the failure has been reported.
bool CQNDBGridModel::WriteFields(int row, const std::vector<std::pair<std::string, CVariant>>& fields)
{
    try {
        m_rows.SetAbsolutePosition(row);
        // Edit reads the row afresh, and Update writes only the fields set here.
        m_rows.Edit();
        for (const auto& [name, value] : fields)
            m_rows.SetFieldValue(name, value);
        m_rows.Update();
    } catch (const CException& failure) {
        // Ends the edit that a failed SetFieldValue or Update left open, so that the record set is
        // not stuck in edit mode for the next read or write.
        if (m_rows.IsOpen() && m_rows.GetEditMode() != DAO_EDIT_NONE)
            m_rows.CancelUpdate();
        ReportException(failure, true);
        // After a failure too, so that the grid shows what is really stored instead of the refused
        // input.
        RowChanged(row);
        return false;
    }
    ClearCachedTallies();
    RowChanged(row);
    return true;
}

// A newly chosen action is still to be done and starts without an error, so both older marks are
// reset with it.
bool CQNDBGridModel::SetAction(int row, long action)
{
    return WriteFields(row, {{"e_Action", CVariant(static_cast<std::int32_t>(action))},
                             {"e_ActionDone", CVariant(false)},
                             {"e_ErrNo", CVariant(static_cast<std::int32_t>(ERRNO_NONE))}});
}

bool CQNDBGridModel::ClearError(int row)
{
    return WriteFields(row, {{"e_ErrNo", CVariant(static_cast<std::int32_t>(ERRNO_NONE))}});
}

int CQNDBGridModel::DeleteRows(std::vector<int> rows)
{
    // Highest first, so that no deletion can shift a row still to come; sorting also brings
    // duplicates together for unique. Rows 3, 7, 3 become 7, 3.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    // From here on the function must reach endResetModel, so every exception is caught on the way.
    beginResetModel();
    for (int row : rows) {
        try {
            m_rows.SetAbsolutePosition(row);
            if (m_rows.IsDeleted())
                continue;
            m_rows.Delete();
            ++deleted;
        } catch (const CDaoException& failure) {
            // Another user was faster: the row is gone as wished, but is not counted. Any other
            // failure stops the loop, and the deletions made so far stand.
            if (failure.m_errorCode == DAO_ERROR_RECORD_DELETED)
                continue;
            ReportException(failure, true);
            break;
        } catch (const CException& failure) {
            ReportException(failure, true);
            break;
        }
    }
    // The cache goes by row number, and after the requery a number can mean another record.
    m_cache.clear();
    m_cacheOrder.clear();
    // Rows that others deleted meanwhile leave the grid too.
    try {
        m_rows.Requery();
    } catch (const CException& failure) {
        ReportException(failure, true);
    }
    endResetModel();
    if (deleted > 0)
        ClearCachedTallies();
    return deleted;
}

bool CQNDBGridModel::Sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return false;
    const CDaoFieldInfo field = m_rows.GetFieldInfo(column);
    if (field.m_nType == DAO_LONG_BINARY || field.m_nType == DAO_MEMO) {
        m_document.ReportError(
            Sprintf("Can't sort field '%s', because fields of this type are not sortable.", field.m_strName));
        return false;
    }
    // The brackets let a name contain spaces; descending by e_Date gives "[e_Date] DESC".
    m_rows.m_strSort = "[" + field.m_strName + "]" + (order == Qt::DescendingOrder ? " DESC" : "");
    // Set before Reload, so that the views already see the new sorted column when the reset
    // repaints them.
    m_sortColumn = column;
    m_sortOrder = order;
    Reload();
    return true;
}

bool CQNDBGridModel::ApplyFilter(const std::string& condition)
{
    // Tried on a record set of its own first, so that a condition the database refuses leaves the grid's rows.
    CQNDataSet probe(&m_document.m_database);
    if (!m_document.OpenQuery(&probe, QUERY_ALL))
        return false;
    try {
        probe.m_strFilter = condition;
        probe.Requery();
    } catch (const CException& failure) {
        ReportException(failure, true);
        return false;
    }
    probe.Close();
    // From here the condition stays in the set, so later requeries, a sort included, keep to it.
    m_rows.m_strFilter = condition;
    Reload();
    return true;
}

// A reset loses the views' selection and current cell. To return to a record, keep its RecordId
// and ask RowOfRecord afterwards.
void CQNDBGridModel::Reload()
{
    beginResetModel();
    m_cache.clear();
    m_cacheOrder.clear();
    try {
        if (m_rows.IsOpen())
            m_rows.Requery();
    } catch (const CException& failure) {
        ReportException(failure, true);
    }
    endResetModel();
}

// Rereads values without a requery: the same records stay in the same rows. An empty grid has no
// valid corner indexes to report.
void CQNDBGridModel::Forget()
{
    m_cache.clear();
    m_cacheOrder.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CQNDBGridModel::ForgetRow(int row)
{
    m_cache.erase(row);
    // A row left in this list would be entered twice when loaded again, and the older entry would
    // push it out of the cache too early.
    m_cacheOrder.erase(std::remove(m_cacheOrder.begin(), m_cacheOrder.end(), row), m_cacheOrder.end());
}

// Reports the whole row, since one write can change several fields and some colours depend on
// other columns.
void CQNDBGridModel::RowChanged(int row)
{
    ForgetRow(row);
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Runs after the change is stored, so a failure here is reported but does not undo the change or
// alter the caller's answer.
void CQNDBGridModel::ClearCachedTallies()
{
    // A report counts again when a group's tallies are gone; without this it would show the counts from before.
    try {
        ClearGroupTallies(m_document.m_database);
    } catch (const CException& failure) {
        ReportException(failure, true);
    }
}
