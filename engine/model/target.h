#pragma once
// The field definitions behind the markers of a form: a question (CQNQuestion) and each of its possible
// responses (CQNResponse). They carry what decides a response's database column (question type, length,
// decimals), the delimiters that frame a response in the mailed text, the label beside the marker and the
// column names. The targets of one form are linked in text order and numbered by NumberTargets; CFormInfo
// owns them.

#include "engine/model/dao_field_def.h"
#include "platform/core/archive.h"
#include "platform/core/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class RichText;

// The record whose stored answers a message shows; the data record set offers it.
class FieldValueSource
{
public:
    virtual ~FieldValueSource() = default;
    virtual bool IsOpen() const = 0;
    // The value of the named column in the current record. Throws CDaoException when it cannot be read.
    virtual CVariant GetFieldValue(const std::string& column) = 0;
};

enum TargetKind : int
{
    TARGET_NONE = -1,
    TARGET_RESPONSE = 1,
    TARGET_QUESTION = 2,
};

enum LabelMode : std::int16_t
{
    // The text right of the marker to the end of its line.
    LABEL_RIGHT = 0,
    // The text from the start of the marker's line to the marker.
    LABEL_LEFT = 1,
    // Typed by the operator.
    LABEL_MANUAL = 2,
};

enum QuestionType : std::int16_t
{
    QTYPE_MULTIPLE_CHOICE = 0,
    QTYPE_SINGLE_CHOICE = 1,
    QTYPE_TEXT = 2,
    QTYPE_MEMO = 3,
    QTYPE_YESNO = 4,
    QTYPE_FLOAT = 5,
    QTYPE_CURRENCY = 6,
};

enum DelimiterStyle : std::int16_t
{
    DELIM_NONE = 0,
    DELIM_ANGLE = 1,
    DELIM_BRACE = 2,
    DELIM_BRACKET = 3,
    DELIM_PAREN = 4,
};

// Bits of CQNTarget::m_changed: the editor re-labels, re-colours and re-stores a marker whose bits are set.
enum TargetChange : std::int32_t
{
    CHANGED_LABEL = 1,
    CHANGED_DEFINITION = 4,
    CHANGED_ALL = -1,
};

// How a response column's number is written.
enum NumberFormat : std::int32_t
{
    NUMBER_NONE = 0,
    NUMBER_FLOAT = 1,
    NUMBER_CURRENCY = 2,
};

// The description of one response column of the Data table.
struct CFieldDesc
{
    std::string name;
    // The text length for Text questions, else -1.
    std::int32_t size = -1;
    std::int32_t responseNumber = 0;
    std::int16_t questionType = 0;
    NumberFormat numberFormat = NUMBER_NONE;
};

// Names of columns, and labels, compare ignoring the case of ASCII letters, as the database does.
bool EqualNoCase(std::string_view a, std::string_view b);

// The decimal separator of the user's locale (the environment's, not the process's), with which amounts are
// shown and typed numbers read: ',' for a locale with a decimal comma, '.' for every other.
char UserDecimalSeparator();

// The number with at least the decimals given, and as many more as it takes to read back as the same number: a
// respondent who confirms 12.25 unchanged must not send back 12.2.
std::string FormatFloat(double number, std::int32_t decimals);
// The amount as the separator given and no grouping write it, with only the fraction digits that are not 0:
// every amount is written whole, so it reads back as it was. Amounts are shown with the user's separator.
std::string FormatCurrency(CCurrency amount, char separator);

class CQNTarget : public CObject
{
public:
    ~CQNTarget() override = default;

    virtual TargetKind GetType() const = 0;
    // Copies the values of a target of the same class, never the links.
    virtual void CopyFrom(const CQNTarget& other);
    // Takes the label from the text around the marker, by the label mode. Always true.
    bool UpdateLabel(const RichText& text);
    // The width of the field in the mailed text.
    virtual std::int32_t GetFieldWidth() const = 0;
    // The name of the target's Data column.
    virtual std::string GetName() const = 0;
    // False when unchanged; otherwise the label must be taken again.
    bool SetLabelMode(std::int16_t mode);
    // True when the target is sound; otherwise the reason is put into the empty error text.
    virtual bool Validate(std::string& error) const = 0;
    virtual void SetFlags(std::int32_t bits);
    // The text that the marker shows.
    virtual std::string GetSymbol() const = 0;

    void Serialize(CArchive& archive) override;

    // Stored and copied; nothing gives it another value.
    std::int32_t m_reserved = 0;
    std::int16_t m_labelMode = LABEL_RIGHT;
    // Position and length of the label in the editor text; a manual label has length 0.
    std::int32_t m_labelStart = -1;
    std::int32_t m_labelLength = 0;
    std::string m_label;
    // Position of the marker in the editor text.
    std::int32_t m_markerPos = -1;
    // Offset of the field in the mailed text of the form.
    std::int32_t m_textPos = -1;
    // Position in the form's list, from 0.
    std::int32_t m_index = -1;
    // Links in text order; not owning.
    CQNTarget* m_prev = nullptr;
    CQNTarget* m_next = nullptr;
    std::int32_t m_changed = CHANGED_ALL;

protected:
    CQNTarget() = default;
    CQNTarget(const CQNTarget&) = delete;
    CQNTarget& operator=(const CQNTarget&) = delete;
};

class CQNQuestion : public CQNTarget
{
    QN_DECLARE_SERIAL(CQNQuestion)
public:
    CQNQuestion();

    TargetKind GetType() const override { return TARGET_QUESTION; }
    void CopyFrom(const CQNTarget& other) override;
    std::int32_t GetFieldWidth() const override;
    std::string GetName() const override;
    bool Validate(std::string& error) const override;
    // A question's changes reach the responses that follow it.
    void SetFlags(std::int32_t bits) override;
    std::string GetSymbol() const override { return "Q"; }
    void Serialize(CArchive& archive) override;

    // The responses that directly follow the question.
    int CountResponses() const;
    // These four return false when the value is unchanged, else store it and mark the definition changed.
    bool SetType(std::int16_t type);
    bool SetDefaultName(bool useDefault);
    bool SetDelimiter(std::int16_t style);
    bool SetExtraFlag(bool keep);
    // Kept within 1..255; marks nothing changed.
    void SetLength(long length);
    // Text questions: the length (a negative one read as 1); other types -1.
    std::int32_t GetLength() const;
    // Float and Currency: the decimals within 0..4; other types -1.
    std::int32_t GetDecimals() const;
    // Kept within 0..4; marks nothing changed.
    void SetDecimals(long decimals);
    // "Multiple Choice" ... "Currency"; "?" for an unknown type.
    std::string GetTypeName() const;
    bool IsSingleChoice() const { return m_type == QTYPE_SINGLE_CHOICE; }
    // The opening and closing text of each response; empty for no delimiters.
    std::string_view OpeningDelimiter() const;
    std::string_view ClosingDelimiter() const;

    std::int16_t m_type = QTYPE_SINGLE_CHOICE;
    std::int16_t m_length = 0;
    std::int16_t m_decimals = 0;
    std::int16_t m_delimiter = DELIM_NONE;
    // Stored and copied; nothing sets them.
    std::int32_t m_reserved1 = 0;
    std::int32_t m_reserved2 = 0;
    // The column name is "Q" and the question's number.
    bool m_bDefaultName = true;
    // Clearing a record for a new parse leaves this question's columns untouched.
    bool m_bKeep = false;
    // The column name when the default name is off.
    std::string m_customName;
    // Position among the form's questions, from 0.
    std::int32_t m_number = 0;
};

class CQNResponse : public CQNTarget
{
    QN_DECLARE_SERIAL(CQNResponse)
public:
    CQNResponse() = default;

    TargetKind GetType() const override { return TARGET_RESPONSE; }
    void CopyFrom(const CQNTarget& other) override;
    std::int32_t GetFieldWidth() const override;
    std::string GetName() const override;
    bool Validate(std::string& error) const override;
    std::string GetSymbol() const override;
    void Serialize(CArchive& archive) override;

    // Fills the description and the definition (either may be null) of the response's Data column; false,
    // and nothing filled, without an owner question.
    bool GetFieldInfo(CFieldDesc* desc, DaoFieldDef* def) const;
    // The owner's delimiter pair; false, and two empty texts, without an owner.
    bool GetDelimiters(std::string& opening, std::string& closing) const;
    // The response's stored answer as a message shows it ("X", "Y", a number, a text). Without a record the
    // result is the placeholder "<FIELD:name:type:number>". A value that cannot be shown gives
    // "<<<ERROR: Field Value =type>>>" and false, after a warning box when warn is set.
    bool FormatFieldValue(FieldValueSource* record, std::string& result, bool warn) const;

    // Stored and copied; nothing sets it.
    std::int32_t m_reserved = 0;
    // Position within its question, from 1.
    std::int32_t m_number = 0;
    // The nearest question before it in text order; null before every question. Not owning.
    CQNQuestion* m_question = nullptr;
};

// A new target of the same kind with the same values; null for another kind.
std::unique_ptr<CQNTarget> CloneTarget(const CQNTarget& target);

// Steps the cursor along the links: a null cursor starts at first; the walk ends (null cursor, false) at the
// end of the list or after last. A null last means the whole list.
bool NextTarget(CQNTarget*& cursor, CQNTarget* first, CQNTarget* last = nullptr);
// NextTarget until a question, respectively a response, is reached.
bool NextQuestion(CQNQuestion*& cursor, CQNTarget* first, CQNTarget* last = nullptr);
bool NextResponse(CQNResponse*& cursor, CQNTarget* first, CQNTarget* last = nullptr);

// Numbers the list from first: every target's index, each question's number and each response's number and
// owner.
void NumberTargets(CQNTarget* first);
