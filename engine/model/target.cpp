/*
 * Implements the questions and responses of a form as one doubly linked list in text order, in
 * which a question owns the responses that follow it up to the next question. NumberTargets walks
 * the list and sets the numbers and question pointers from which column names, symbols and field
 * definitions are derived, so it has to run after loading and after a change of order. Labels are
 * read from the text around a marker, between its neighbours. Changes of a definition leave bits
 * in m_changed, on the question and on its responses.
 */
#include "engine/model/target.h"

#include "foundation/rich_text.h"
#include "foundation/serialization.h"
#include "platform/core/format.h"

#include <algorithm>

QN_IMPLEMENT_SERIAL(CQNQuestion, 0, false)
QN_IMPLEMENT_SERIAL(CQNResponse, 0, false)

namespace {

// Each level of the class writes its own schema word, so base and derived layouts can grow
// separately. A higher number needs a loading branch that still reads the older layouts.
constexpr std::uint16_t TARGET_SCHEMA = 3;
constexpr std::uint16_t QUESTION_SCHEMA = 1;
constexpr std::uint16_t RESPONSE_SCHEMA = 1;

// A marker change that the editor must show: the label and the definition.
constexpr std::int32_t CHANGED_MARKER = CHANGED_LABEL | CHANGED_DEFINITION;

constexpr std::int32_t MIN_LENGTH = 1;
// Also the most characters that a DAO text column can hold.
constexpr std::int32_t MAX_LENGTH = 255;
constexpr std::int32_t MAX_DECIMALS = 4;

// Views of string literals, valid as long as the program runs. Apart from the empty row, each
// delimiter is two characters wide, and CQNResponse::GetFieldWidth counts on that.
struct Delimiters
{
    std::string_view opening;
    std::string_view closing;
};

// By DelimiterStyle; any other style has none.
constexpr Delimiters DELIMITERS[] = {
    {"", ""}, {"< ", " >"}, {"{ ", " }"}, {"[ ", " ]"}, {"( ", " )"},
};

const Delimiters& DelimitersOf(std::int16_t style)
{
    // A style from a damaged form falls back to the empty pair instead of indexing outside the
    // table.
    return style > 0 && style < static_cast<int>(std::size(DELIMITERS)) ? DELIMITERS[style] : DELIMITERS[0];
}

// What follows from a question's type: the name shown, the column's type and the number format.
// The row's place in the table is the type's number, so rows must keep their order.
struct TypeInfo
{
    const char* name;
    DaoFieldType fieldType;
    NumberFormat numberFormat;
};

// By QuestionType.
constexpr TypeInfo QUESTION_TYPES[] = {
    {"Multiple Choice", DAO_BOOLEAN, NUMBER_NONE},
    // The column holds the chosen response number.
    {"Single Choice", DAO_LONG, NUMBER_NONE},
    {"Text", DAO_TEXT, NUMBER_NONE},
    {"Memo", DAO_MEMO, NUMBER_NONE},
    {"Yes/No", DAO_BOOLEAN, NUMBER_NONE},
    {"Float", DAO_DOUBLE, NUMBER_FLOAT},
    {"Currency", DAO_CURRENCY, NUMBER_CURRENCY},
};

// Null for a type outside the table; callers then show "?" or define a column without a type.
const TypeInfo* TypeInfoOf(std::int16_t type)
{
    return type >= 0 && type < static_cast<int>(std::size(QUESTION_TYPES)) ? &QUESTION_TYPES[type] : nullptr;
}

void StoreBool(CArchive& archive, bool value)
{
    // A flag takes four bytes in the archive; LoadBool reads the same width, and changing one
    // alone would shift everything stored after it.
    archive << static_cast<std::int32_t>(value ? 1 : 0);
}

bool LoadBool(CArchive& archive)
{
    std::int32_t value = 0;
    archive >> value;
    return value != 0;
}

char LowerAscii(char c)
{
    // Letters outside A to Z are left alone, so the result does not depend on the locale and
    // accented letters must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Blanks and control characters around a label are not part of it.
bool IsLabelPadding(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed. A zero byte is not
    // padding.
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// Takes a long so that the limits apply before the value is narrowed: a length of 70000 becomes
// 255, where a plain cast to 16 bits would give 4464.
std::int32_t Clamp(long value, std::int32_t low, std::int32_t high)
{
    return static_cast<std::int32_t>(std::clamp<long>(value, low, high));
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// ---- CQNTarget

void CQNTarget::CopyFrom(const CQNTarget& other)
{
    // The links m_prev and m_next are not copied: the copy belongs to no list until it is linked.
    m_label = other.m_label;
    m_markerPos = other.m_markerPos;
    m_textPos = other.m_textPos;
    m_index = other.m_index;
    m_reserved = other.m_reserved;
    m_labelMode = other.m_labelMode;
    m_labelStart = other.m_labelStart;
    m_labelLength = other.m_labelLength;
    m_changed = other.m_changed;
}

// Finds the label on the marker's own line, to its left or right according to the mode, and trims
// it. With no neighbours and the text "1. Name: #", the marker stands at 9, the left scan runs
// back to 0 and trimming drops the blank at 8, which gives "1. Name:" with start 0 and length 8.
// The neighbours' marker positions must be current, since they bound the search.
bool CQNTarget::UpdateLabel(const RichText& text)
{
    // A manual label is kept as it is; only its place in the text collapses to the marker.
    if (m_labelMode == LABEL_MANUAL) {
        m_labelStart = m_markerPos;
        m_labelLength = 0;
        return true;
    }

    // The label is looked for between the neighbouring markers only. Positions are held to the text, so a
    // damaged form gives an odd label, never a read outside the text.
    const long length = std::max(text.GetTextLength(), 0L);
    const long rangeStart = std::clamp<long>(m_prev ? m_prev->m_markerPos : 0, 0, length);
    // The lower bound is rangeStart, so markers that are out of order give an empty range and not
    // a reversed one.
    const long rangeEnd = std::clamp<long>(m_next ? m_next->m_markerPos : length, rangeStart, length);
    // The added blank keeps the range from being empty, so the clamp below has a valid upper bound
    // and the right-hand scan has a place to stop.
    const std::string range = text.GetTextRange(rangeStart, rangeEnd) + " ";
    const long marker = std::clamp<long>(m_markerPos - rangeStart, 0, static_cast<long>(range.size()) - 1);

    std::size_t first = 0;
    std::size_t last = 0;
    if (m_labelMode == LABEL_LEFT) {
        first = static_cast<std::size_t>(marker);
        while (first > 0 && !IsLineBreak(range[first - 1]))
            --first;
        last = static_cast<std::size_t>(marker);
    } else {
        // Up to the line break, or to the blank appended after the range.
        first = std::min(static_cast<std::size_t>(marker) + 1, range.size() - 1);
        last = first;
        while (last < range.size() - 1 && !IsLineBreak(range[last]))
            ++last;
    }
    while (first < last && IsLabelPadding(range[first]))
        ++first;
    while (last > first && IsLabelPadding(range[last - 1]))
        --last;

    std::string label = range.substr(first, last - first);
    // A change of case alone updates the stored label but does not count as a change. The
    // comparison must come before the move below overwrites the old label.
    if (!EqualNoCase(label, m_label))
        m_changed |= CHANGED_MARKER;
    m_label = std::move(label);
    // The scan worked inside the range; the stored start is a position in the whole text.
    m_labelStart = static_cast<std::int32_t>(rangeStart + static_cast<long>(first));
    m_labelLength = static_cast<std::int32_t>(m_label.size());
    return true;
}

bool CQNTarget::SetLabelMode(std::int16_t mode)
{
    // A true result means that the mode changed, not that the label is up to date: UpdateLabel has
    // to run for that.
    if (mode == m_labelMode)
        return false;
    m_labelMode = mode;
    m_changed |= CHANGED_MARKER;
    return true;
}

void CQNTarget::SetFlags(std::int32_t bits)
{
    // Bits are only added here, so changes gather until other code clears them.
    m_changed |= bits;
}

// The order of the fields is the file format. The index, links and changed bits are not stored;
// NumberTargets and LinkTargets restore the first two. Loading writes straight into the members,
// so a failing archive leaves a mix of old and new values, and callers load into a fresh object.
void CQNTarget::Serialize(CArchive& archive)
{
    std::uint16_t schema = TARGET_SCHEMA;
    SerializeSchemaVersion(TARGET_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        archive << m_label << m_markerPos << m_textPos << m_reserved << m_labelMode << m_labelStart << m_labelLength;
        return;
    }
    archive >> m_label;
    if (schema < 2) {
        // Targets of the first format kept two values here that nothing uses.
        std::int32_t unused = 0;
        archive >> unused >> unused;
    }
    archive >> m_markerPos >> m_textPos >> m_reserved >> m_labelMode;
    // Older layouts lack these fields: schema 1 leaves both at these values, and schema 2 supplies
    // the start but no length.
    m_labelStart = -1;
    m_labelLength = 0;
    if (schema >= 2)
        archive >> m_labelStart;
    if (schema >= 3)
        archive >> m_labelLength;
}

// ---- CQNQuestion

CQNQuestion::CQNQuestion()
{
    m_index = 0;
}

void CQNQuestion::CopyFrom(const CQNTarget& other)
{
    CQNTarget::CopyFrom(other);
    // A response given here hands over the common part alone, and the question's own fields stay.
    const auto* question = dynamic_cast<const CQNQuestion*>(&other);
    if (!question)
        return;
    m_type = question->m_type;
    m_length = question->m_length;
    m_decimals = question->m_decimals;
    m_delimiter = question->m_delimiter;
    m_reserved1 = question->m_reserved1;
    m_reserved2 = question->m_reserved2;
    m_bKeep = question->m_bKeep;
    m_bDefaultName = question->m_bDefaultName;
    m_customName = question->m_customName;
    m_number = question->m_number;
}

std::int32_t CQNQuestion::GetFieldWidth() const
{
    return m_type == QTYPE_TEXT ? GetLength() : -1;
}

std::string CQNQuestion::GetName() const
{
    // The number counts from 0 and the name from 1, so the first question is "Q1". Inserting a
    // question before it renames the default columns after the next numbering.
    return m_bDefaultName ? Sprintf("Q%ld", static_cast<long>(m_number) + 1) : m_customName;
}

bool CQNQuestion::Validate(std::string& error) const
{
    error.clear();
    // The first failure found is the one reported. A length of 0 cannot come from SetLength, which
    // starts at 1, but a loaded form may carry it; other types give -1 and pass.
    if (!m_next || m_next->GetType() != TARGET_RESPONSE)
        error = "Has no responses.";
    else if (GetLength() == 0)
        error = "Invalid Length";
    return error.empty();
}

// The responses get the bits too, because their columns and symbols are derived from the question.
// The walk ends at the next question.
void CQNQuestion::SetFlags(std::int32_t bits)
{
    CQNTarget::SetFlags(bits);
    for (CQNTarget* target = m_next; target && target->GetType() == TARGET_RESPONSE; target = target->m_next)
        target->m_changed |= bits;
}

int CQNQuestion::CountResponses() const
{
    int count = 0;
    for (const CQNTarget* target = m_next; target && target->GetType() == TARGET_RESPONSE; target = target->m_next)
        ++count;
    return count;
}

namespace {

// Shared by the setters below: an equal value leaves everything alone and returns false, a new one
// is stored and marks the question and its responses. The field must be a member of that same
// question.
template <class T>
bool ChangeDefinition(CQNQuestion& question, T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    question.SetFlags(CHANGED_DEFINITION);
    return true;
}

} // namespace

bool CQNQuestion::SetType(std::int16_t type)
{
    return ChangeDefinition(*this, m_type, type);
}

bool CQNQuestion::SetDefaultName(bool useDefault)
{
    return ChangeDefinition(*this, m_bDefaultName, useDefault);
}

bool CQNQuestion::SetDelimiter(std::int16_t style)
{
    // The style is not checked against a range; one outside the table acts as no delimiters.
    return ChangeDefinition(*this, m_delimiter, style);
}

bool CQNQuestion::SetExtraFlag(bool keep)
{
    return ChangeDefinition(*this, m_bKeep, keep);
}

void CQNQuestion::SetLength(long length)
{
    // Sets no changed bits, unlike the setters above, and gives no sign whether the value was held
    // to the limits.
    m_length = static_cast<std::int16_t>(Clamp(length, MIN_LENGTH, MAX_LENGTH));
}

std::int32_t CQNQuestion::GetLength() const
{
    if (m_type != QTYPE_TEXT)
        return -1;
    // A negative stored length reads as 1, while 0 passes through so that Validate can report it.
    return m_length < 0 ? MIN_LENGTH : m_length;
}

std::int32_t CQNQuestion::GetDecimals() const
{
    if (m_type != QTYPE_FLOAT && m_type != QTYPE_CURRENCY)
        return -1;
    // Limited again on reading, since a loaded value did not go through SetDecimals: a stored 9
    // reads as 4.
    return Clamp(m_decimals, 0, MAX_DECIMALS);
}

void CQNQuestion::SetDecimals(long decimals)
{
    m_decimals = static_cast<std::int16_t>(Clamp(decimals, 0, MAX_DECIMALS));
}

std::string CQNQuestion::GetTypeName() const
{
    const TypeInfo* info = TypeInfoOf(m_type);
    return info ? info->name : "?";
}

std::string_view CQNQuestion::OpeningDelimiter() const
{
    return DelimitersOf(m_delimiter).opening;
}

std::string_view CQNQuestion::ClosingDelimiter() const
{
    return DelimitersOf(m_delimiter).closing;
}

void CQNQuestion::Serialize(CArchive& archive)
{
    CQNTarget::Serialize(archive);
    std::uint16_t schema = QUESTION_SCHEMA;
    SerializeSchemaVersion(QUESTION_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        archive << m_customName;
        StoreBool(archive, m_bDefaultName);
        archive << m_type << m_length << m_decimals << m_delimiter << m_reserved1 << m_reserved2;
        StoreBool(archive, m_bKeep);
        archive << m_number;
        return;
    }
    archive >> m_customName;
    m_bDefaultName = LoadBool(archive);
    archive >> m_type >> m_length >> m_decimals >> m_delimiter >> m_reserved1 >> m_reserved2;
    m_bKeep = LoadBool(archive);
    archive >> m_number;
}

// ---- CQNResponse

void CQNResponse::CopyFrom(const CQNTarget& other)
{
    CQNTarget::CopyFrom(other);
    const auto* response = dynamic_cast<const CQNResponse*>(&other);
    if (!response)
        return;
    // A plain pointer to the same question, which the copy does not own; the question must outlive
    // it.
    m_question = response->m_question;
    m_reserved = response->m_reserved;
    m_number = response->m_number;
}

std::int32_t CQNResponse::GetFieldWidth() const
{
    const bool framed = m_question && m_question->m_delimiter >= DELIM_ANGLE && m_question->m_delimiter <= DELIM_PAREN;
    // Two characters for each of the two delimiters, as in "< " and " >".
    return framed ? 4 : 0;
}

std::string CQNResponse::GetName() const
{
    if (!m_question)
        return {};
    std::string name = m_question->GetName();
    // True when the question has more than one response: either this one is not the first or
    // another follows. For the third question, two responses are named "Q3_1" and "Q3_2", a lone
    // one "Q3", and those of a single choice all "Q3". This relies on current numbers and links.
    const bool several = m_number > 1 || (m_next && m_next->GetType() == TARGET_RESPONSE);
    // The responses of a single choice share the question's column, which holds the chosen number.
    if (!m_question->IsSingleChoice() && several)
        return Sprintf("%s_%ld", name, m_number);
    return name;
}

bool CQNResponse::Validate(std::string& error) const
{
    error.clear();
    if (!m_question)
        error = "Not owned by a question.";
    return error.empty();
}

std::string CQNResponse::GetSymbol() const
{
    // A marker without delimiters would show nothing, so it gets a dash. The bracket style gives
    // "[  ]", with both inner blanks.
    if (!m_question || m_question->OpeningDelimiter().empty())
        return "-";
    return std::string(m_question->OpeningDelimiter()) + std::string(m_question->ClosingDelimiter());
}

bool CQNResponse::GetFieldInfo(CFieldDesc* desc, DaoFieldDef* def) const
{
    // Neither output is touched when there is no question.
    if (!m_question)
        return false;
    const TypeInfo* info = TypeInfoOf(m_question->m_type);
    CFieldDesc field;
    // The definition's name field limits every column name alike.
    field.name = GetName().substr(0, DAO_MAX_FIELD_NAME);
    field.size = m_question->m_type == QTYPE_TEXT ? m_question->GetLength() : -1;
    field.responseNumber = m_number;
    field.questionType = m_question->m_type;
    field.numberFormat = info ? info->numberFormat : NUMBER_NONE;
    if (def) {
        *def = DaoFieldDef{};
        // std::string::copy writes no terminator, so the next line adds it; the cut to
        // DAO_MAX_FIELD_NAME leaves room for it.
        field.name.copy(def->m_name, DAO_MAX_FIELD_NAME);
        def->m_name[field.name.size()] = '\0';
        def->m_size = field.size;
        def->m_type = info ? static_cast<std::int16_t>(info->fieldType) : DAO_NO_TYPE;
    }
    if (desc)
        *desc = std::move(field);
    return true;
}

bool CQNResponse::GetDelimiters(std::string& opening, std::string& closing) const
{
    opening.clear();
    closing.clear();
    // False tells a missing question from a question without delimiters, which gives true and two
    // empty strings.
    if (!m_question)
        return false;
    opening = m_question->OpeningDelimiter();
    closing = m_question->ClosingDelimiter();
    return true;
}

void CQNResponse::Serialize(CArchive& archive)
{
    // The base part comes first in both directions. The question pointer is not stored, so a
    // loaded response has no column name until NumberTargets has given it its question.
    CQNTarget::Serialize(archive);
    std::uint16_t schema = RESPONSE_SCHEMA;
    SerializeSchemaVersion(RESPONSE_SCHEMA, schema, archive);
    if (archive.IsStoring())
        archive << m_reserved << m_number;
    else
        archive >> m_reserved >> m_number;
}

// ---- the list

std::unique_ptr<CQNTarget> CloneTarget(const CQNTarget& target)
{
    // The copy is a separate object outside the list and belongs to the caller; a kind other than
    // question or response gives null.
    std::unique_ptr<CQNTarget> copy;
    switch (target.GetType()) {
    case TARGET_QUESTION:
        copy = std::make_unique<CQNQuestion>();
        break;
    case TARGET_RESPONSE:
        copy = std::make_unique<CQNResponse>();
        break;
    default:
        return nullptr;
    }
    copy->CopyFrom(target);
    return copy;
}

// Steps through the list up to and including last. A null cursor means "start", and the end leaves
// it null again, so a call after a false result begins anew.
bool NextTarget(CQNTarget*& cursor, CQNTarget* first, CQNTarget* last)
{
    if (!cursor)
        cursor = first;
    else if (cursor == last)
        cursor = nullptr;
    else
        cursor = cursor->m_next;
    return cursor != nullptr;
}

namespace {

template <class Kind>
bool NextOfKind(Kind*& cursor, CQNTarget* first, CQNTarget* last)
{
    // Walks on a separate pointer because the steps between may land on targets of the other kind,
    // which the typed cursor cannot hold.
    CQNTarget* target = cursor;
    while (NextTarget(target, first, last)) {
        if (auto* found = dynamic_cast<Kind*>(target)) {
            cursor = found;
            return true;
        }
    }
    cursor = nullptr;
    return false;
}

} // namespace

bool NextQuestion(CQNQuestion*& cursor, CQNTarget* first, CQNTarget* last)
{
    return NextOfKind(cursor, first, last);
}

bool NextResponse(CQNResponse*& cursor, CQNTarget* first, CQNTarget* last)
{
    return NextOfKind(cursor, first, last);
}

// Indexes and question numbers count from 0, response numbers from 1 within their question. For
// response, question, response, response, question, response, the indexes run 0 to 5, the
// questions get 0 and 1, and the responses 1, then 1 and 2, then 1. It must start at the head of
// the list, or the counts begin again in the middle.
void NumberTargets(CQNTarget* first)
{
    std::int32_t index = 0;
    std::int32_t questions = 0;
    std::int32_t responses = 0;
    CQNQuestion* current = nullptr;
    for (CQNTarget* target = first; target; target = target->m_next) {
        target->m_index = index++;
        if (auto* question = dynamic_cast<CQNQuestion*>(target)) {
            question->m_number = questions++;
            current = question;
            responses = 0;
        } else if (auto* response = dynamic_cast<CQNResponse*>(target)) {
            response->m_number = ++responses;
            // Null for responses before the first question, which therefore have no column.
            response->m_question = current;
        }
    }
}
