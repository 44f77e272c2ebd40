/*
 * Checks how CFormInfo is stored, loaded and walked column by column. The byte images are built by
 * hand, so what Serialize writes is compared with bytes it did not make, and damaged images come
 * from cutting or changing the same bytes. Store and Load drive one Serialize method in its two
 * directions, and LoadFailure turns a throw into a cause that a table can list. Targets added by
 * hand get links and numbers from LinkTargets, which has to run before a form is stored or walked,
 * while loading does its own linking.
 */
#include "engine/model/form_info.h"
#include "tests/engine/model/archive_bytes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;

// "#Age?\r\n#Yes #No": a Single Choice question with angle delimiters and two responses.
const char* const TEMPLATE_TEXT = "#Age?\r\n#Yes #No";
// The text positions used below point past the two characters of the opening delimiter: the fields
// start at 5 and 13, which gives 7 and 15.
const char* const MESSAGE_TEXT = "Age?\n<  >Yes <  >No";

// The target part as the current format writes it.
CArchiveBytes TargetPart(std::string_view label, std::int32_t marker, std::int32_t text, std::int32_t labelStart)
{
    CArchiveBytes bytes;
    // The first word is the schema of the target part alone. The question or response part behind
    // it has its own, so the two can change format separately.
    bytes.U16(3)
        .Str(label)
        .I32(marker)
        .I32(text)
        .I32(0)
        .U16(LABEL_RIGHT)
        .I32(labelStart)
        .I32(static_cast<std::int32_t>(label.size()));
    return bytes;
}

CArchiveBytes ResponsePart(std::int32_t number)
{
    CArchiveBytes bytes;
    bytes.U16(1).I32(0).I32(number);
    return bytes;
}

// The form of TEMPLATE_TEXT, byte by byte: schema, count, and each target behind its class tag. The first
// response names its class; the second refers to it by its index (3: after the question's class and object).
Bytes SmallFormBytes()
{
    CArchiveBytes bytes;
    bytes.U16(1).U16(3);
    bytes.NewClass("CQNQuestion").Append(TargetPart("Age?", 0, 0, 1));
    bytes.U16(1).Str("").I32(1).U16(QTYPE_SINGLE_CHOICE).U16(0).U16(0).U16(DELIM_ANGLE).I32(0).I32(0).I32(0).I32(0);
    bytes.NewClass("CQNResponse").Append(TargetPart("Yes", 7, 7, 8)).Append(ResponsePart(1));
    bytes.U16(0x8003).Append(TargetPart("No", 12, 15, 13)).Append(ResponsePart(2));
    bytes.Str(MESSAGE_TEXT).Str(TEMPLATE_TEXT);
    return bytes.Bytes();
}

Bytes Store(CFormInfo& form)
{
    CArchive archive;
    form.Serialize(archive);
    return archive.Bytes();
}

void Load(CFormInfo& form, const Bytes& bytes)
{
    CArchive archive(bytes);
    form.Serialize(archive);
}

// The form is dropped here, so this tells why a load was refused and nothing about the state it
// left. NONE means that the load went through.
CArchiveException::Cause LoadFailure(const Bytes& bytes)
{
    CFormInfo form;
    try {
        Load(form, bytes);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::NONE;
}

// Hands the new target to the form, which owns it from then on. The reference stays good after the
// move because ownership changes hands while the object stays where it is. Links and numbers are
// left to the caller's LinkTargets.
template <class T>
T& Add(CFormInfo& form, std::int32_t marker, std::int32_t text)
{
    auto target = std::make_unique<T>();
    target->m_markerPos = marker;
    target->m_textPos = text;
    T& added = *target;
    form.m_targets.Add(std::move(target));
    return added;
}

} // namespace

// Fields that are not set here have to match the expected bytes through their defaults, such as
// the single choice type and LABEL_RIGHT. The response numbers 1 and 2 come from LinkTargets.
TEST(FormInfoArchive, WritesTargetsBehindTheirClassTags)
{
    CFormInfo form;
    CQNQuestion& question = Add<CQNQuestion>(form, 0, 0);
    question.m_label = "Age?";
    question.m_labelStart = 1;
    question.m_labelLength = 4;
    question.m_delimiter = DELIM_ANGLE;
    CQNResponse& yes = Add<CQNResponse>(form, 7, 7);
    yes.m_label = "Yes";
    yes.m_labelStart = 8;
    yes.m_labelLength = 3;
    CQNResponse& no = Add<CQNResponse>(form, 12, 15);
    no.m_label = "No";
    no.m_labelStart = 13;
    no.m_labelLength = 2;
    form.m_messageText = MESSAGE_TEXT;
    form.m_templateText = TEMPLATE_TEXT;
    form.LinkTargets();

    EXPECT_EQ(Store(form), SmallFormBytes());
}

// The bytes hold no pointers, so the links checked here show that loading rebuilt them. Responses
// of a single choice question share its column, hence the name "Q1" without a suffix.
TEST(FormInfoArchive, LoadsAndRelinksTheSmallForm)
{
    CFormInfo form;
    Load(form, SmallFormBytes());
    ASSERT_EQ(form.m_targets.GetSize(), 3);
    EXPECT_EQ(form.m_messageText, MESSAGE_TEXT);
    EXPECT_EQ(form.m_templateText, TEMPLATE_TEXT);
    auto* no = dynamic_cast<CQNResponse*>(form.m_targets.GetAt(2));
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->m_question, form.m_targets.GetAt(0));
    EXPECT_EQ(no->m_prev, form.m_targets.GetAt(1));
    EXPECT_EQ(no->m_label, "No");
    EXPECT_EQ(no->m_textPos, 15);
    EXPECT_EQ(no->GetName(), "Q1");
    EXPECT_EQ(no->GetSymbol(), "<  >");
}

// Equal bytes alone would miss a field that is neither written nor read, so the loaded form is
// also compared with the first one field by field.
TEST(FormInfoArchive, RoundTripsEveryQuestionType)
{
    CFormInfo form;
    std::string templateText;
    for (std::int16_t type = QTYPE_MULTIPLE_CHOICE; type <= QTYPE_CURRENCY; ++type) {
        // The size is taken before the line is appended, so the position is that of the line's own
        // #. The first question gets 0, its responses 11 and 20, and the next question 29.
        CQNQuestion& question = Add<CQNQuestion>(form, static_cast<std::int32_t>(templateText.size()), 0);
        templateText += "#question\r\n";
        question.m_type = type;
        question.m_length = static_cast<std::int16_t>(10 + type);
        question.m_decimals = static_cast<std::int16_t>(type % 5);
        question.m_delimiter = static_cast<std::int16_t>(type % 5);
        question.m_labelMode = static_cast<std::int16_t>(type % 3);
        question.m_label = "Question " + std::to_string(type);
        question.m_bKeep = type % 2 == 1;
        question.m_bDefaultName = type != QTYPE_MEMO;
        question.m_customName = "Custom" + std::to_string(type);
        question.m_reserved = type;
        question.m_reserved1 = -type;
        question.m_reserved2 = 100 + type;
        for (int i = 0; i < 2; ++i) {
            CQNResponse& response =
                Add<CQNResponse>(form, static_cast<std::int32_t>(templateText.size()), type * 2 + i);
            templateText += "#answer\r\n";
            response.m_label = "Answer " + std::to_string(i);
            response.m_reserved = 7 * type + i;
            response.m_labelStart = response.m_markerPos + 1;
            response.m_labelLength = 6;
        }
    }
    form.m_templateText = templateText;
    form.m_messageText = std::string(40, 'm');
    form.LinkTargets();

    const Bytes stored = Store(form);
    CFormInfo loaded;
    Load(loaded, stored);
    EXPECT_EQ(Store(loaded), stored);
    ASSERT_EQ(loaded.m_targets.GetSize(), form.m_targets.GetSize());
    for (int i = 0; i < form.m_targets.GetSize(); ++i) {
        const CQNTarget& a = *form.m_targets.GetAt(i);
        const CQNTarget& b = *loaded.m_targets.GetAt(i);
        // A mismatch has to stop the test here, since the reference casts below throw when the
        // classes differ.
        ASSERT_EQ(a.GetType(), b.GetType()) << i;
        EXPECT_EQ(a.GetName(), b.GetName()) << i;
        EXPECT_EQ(a.m_label, b.m_label);
        EXPECT_EQ(a.m_markerPos, b.m_markerPos);
        EXPECT_EQ(a.m_textPos, b.m_textPos);
        EXPECT_EQ(a.m_labelMode, b.m_labelMode);
        EXPECT_EQ(a.m_labelStart, b.m_labelStart);
        EXPECT_EQ(a.m_labelLength, b.m_labelLength);
        EXPECT_EQ(a.m_reserved, b.m_reserved);
        EXPECT_EQ(a.m_index, b.m_index);
        if (const auto* q = dynamic_cast<const CQNQuestion*>(&a)) {
            const auto& p = dynamic_cast<const CQNQuestion&>(b);
            EXPECT_EQ(q->m_type, p.m_type);
            EXPECT_EQ(q->m_length, p.m_length);
            EXPECT_EQ(q->m_decimals, p.m_decimals);
            EXPECT_EQ(q->m_delimiter, p.m_delimiter);
            EXPECT_EQ(q->m_bKeep, p.m_bKeep);
            EXPECT_EQ(q->m_bDefaultName, p.m_bDefaultName);
            EXPECT_EQ(q->m_customName, p.m_customName);
            EXPECT_EQ(q->m_reserved1, p.m_reserved1);
            EXPECT_EQ(q->m_reserved2, p.m_reserved2);
        } else {
            const auto& r = dynamic_cast<const CQNResponse&>(a);
            const auto& s = dynamic_cast<const CQNResponse&>(b);
            EXPECT_EQ(r.m_number, s.m_number);
            EXPECT_EQ(r.m_question->m_index, s.m_question->m_index);
        }
    }
    // Each type adds three targets, so 11 = 3 * 3 + 2 is the second response of type 3, the memo
    // question, which goes by its custom name. The lower-case spelling shows that the search
    // ignores case.
    EXPECT_EQ(loaded.FindResponse("custom3_2"), loaded.m_targets.GetAt(11));
}

TEST(FormInfoArchive, ReadsTheOlderTargetFormats)
{
    // Schema 1 kept two unused values after the label and had no label range; schema 2 no label length.
    const auto form = [](const CArchiveBytes& target) {
        CArchiveBytes bytes;
        bytes.U16(1).U16(2);
        bytes.NewClass("CQNQuestion").Append(TargetPart("Q", 0, 0, 1));
        bytes.U16(1).Str("").I32(1).U16(QTYPE_MULTIPLE_CHOICE).U16(0).U16(0).U16(0).I32(0).I32(0).I32(0).I32(0);
        bytes.NewClass("CQNResponse").Append(target).Append(ResponsePart(1));
        bytes.Str("Q\n").Str("#Q\r\n#Yes");
        return bytes.Bytes();
    };
    CArchiveBytes schema1;
    // The values 77 and 88 are the unused pair. A reader that did not skip them would take 77 for
    // the marker position, far beyond the 8 characters of the template.
    schema1.U16(1).Str("Yes").I32(77).I32(88).I32(4).I32(2).I32(5).U16(LABEL_LEFT);
    CArchiveBytes schema2;
    schema2.U16(2).Str("Yes").I32(4).I32(2).I32(5).U16(LABEL_LEFT).I32(5);

    const struct
    {
        const char* why;
        Bytes bytes;
        // The value -1 says that no start was stored, as 0 would be a real position. Neither
        // format has a length, so both load as 0.
        std::int32_t labelStart;
    } cases[] = {{"schema 1", form(schema1), -1}, {"schema 2", form(schema2), 5}};
    for (const auto& c : cases) {
        CFormInfo loaded;
        Load(loaded, c.bytes);
        const CQNTarget& response = *loaded.m_targets.GetAt(1);
        EXPECT_EQ(response.m_label, "Yes") << c.why;
        EXPECT_EQ(response.m_markerPos, 4) << c.why;
        EXPECT_EQ(response.m_textPos, 2) << c.why;
        EXPECT_EQ(response.m_reserved, 5) << c.why;
        EXPECT_EQ(response.m_labelMode, LABEL_LEFT) << c.why;
        EXPECT_EQ(response.m_labelStart, c.labelStart) << c.why;
        EXPECT_EQ(response.m_labelLength, 0) << c.why;
        EXPECT_EQ(response.GetName(), "Q1") << c.why;
    }
}

TEST(FormInfoArchive, RefusesNewerAndDamagedForms)
{
    const Bytes good = SmallFormBytes();
    // Offsets in SmallFormBytes: the form's schema at 0, the question's tag schema at 6 and class name at
    // 10, its target schema at 21, marker position at 28, text position at 32 and its own schema at 50.
    const auto with = [&](std::size_t offset, std::uint8_t value) {
        Bytes bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    // If the layout moves, this stops the test before the fixed offsets hit other bytes than their
    // cases name.
    ASSERT_EQ(good[50], 1);
    // Integers are stored low byte first: 40 at offset 28 makes the marker position 40 in a
    // template of 15 characters, and 0xFF at 35 is the top byte of the text position, which turns
    // negative. A zero tag is a null object, which can't be a target. A count word of 0xFFFF
    // announces a 32-bit count, and the load has to run out of bytes, not of memory for that
    // count.
    const struct
    {
        const char* why;
        Bytes bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        {"newer form", with(0, 2), CArchiveException::BAD_SCHEMA},
        {"other class schema", with(6, 1), CArchiveException::BAD_SCHEMA},
        {"newer target", with(21, 4), CArchiveException::BAD_SCHEMA},
        {"newer question", with(50, 2), CArchiveException::BAD_SCHEMA},
        {"unknown class", with(10, 'X'), CArchiveException::BAD_CLASS},
        {"marker beyond the template", with(28, 40), CArchiveException::BAD_INDEX},
        {"negative field position", with(35, 0xFF), CArchiveException::BAD_INDEX},
        {"missing target", CArchiveBytes().U16(1).U16(1).U16(0).Str("").Str("").Bytes(), CArchiveException::BAD_CLASS},
        {"huge count", CArchiveBytes().U16(1).U16(0xFFFF).I32(0x7FFFFFFF).Bytes(), CArchiveException::END_OF_FILE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadFailure(c.bytes), c.cause) << c.why;
}

// The cuts go from no bytes at all to all but the last character of the template. The old target
// and text have to survive each throw, so a load may replace them only once everything has been
// read.
TEST(FormInfoArchive, TruncatedFormsThrowAndLeaveTheFormAsItWas)
{
    const Bytes good = SmallFormBytes();
    for (std::size_t size = 0; size < good.size(); ++size) {
        CFormInfo form;
        Add<CQNQuestion>(form, 0, 0);
        form.m_templateText = "#kept";
        form.LinkTargets();
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Load(form, cut), CArchiveException) << size;
        EXPECT_EQ(form.m_targets.GetSize(), 1) << size;
        EXPECT_EQ(form.m_templateText, "#kept") << size;
    }
}

TEST(FormInfoFields, WalkEachResponseColumn)
{
    CFormInfo empty;
    CQNResponse* cursor = nullptr;
    EXPECT_FALSE(empty.GetNextField(cursor, nullptr, nullptr));
    EXPECT_EQ(empty.FindResponse("Q1"), nullptr);

    CFormInfo form;
    Add<CQNResponse>(form, 0, 0);
    Add<CQNQuestion>(form, 1, 0).m_type = QTYPE_MULTIPLE_CHOICE;
    Add<CQNResponse>(form, 2, 0);
    Add<CQNResponse>(form, 3, 0);
    Add<CQNQuestion>(form, 4, 0).m_type = QTYPE_SINGLE_CHOICE;
    Add<CQNResponse>(form, 5, 0);
    Add<CQNResponse>(form, 6, 0);
    form.LinkTargets();

    std::vector<std::string> names;
    std::set<std::string> columns;
    CFieldDesc desc;
    DaoFieldDef def;
    while (form.GetNextField(cursor, &desc, &def)) {
        names.push_back(desc.name);
        columns.insert(def.m_name);
    }
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"Q1_1", "Q1_2", "Q2", "Q2"}));
    EXPECT_EQ(columns.size(), 3u);

    // Both responses of the second question are called Q2, and the first one is found. The
    // response at 0 stands before any question and has an empty name, yet searching for an empty
    // name must not find it.
    EXPECT_EQ(form.FindResponse("q1_2"), form.m_targets.GetAt(3));
    EXPECT_EQ(form.FindResponse("Q2"), form.m_targets.GetAt(5));
    EXPECT_EQ(form.FindResponse("Q3"), nullptr);
    EXPECT_EQ(form.FindResponse(""), nullptr);
}

TEST(FormInfoFields, LoadingRenumbersStoredNumbers)
{
    // The way back from the end to the number's low byte takes the 19 and 15 characters of the two
    // texts, a length byte for each, and the 4 bytes of the number. In this image of 211 bytes
    // that is offset 171.
    Bytes bytes = SmallFormBytes();
    // The second response claims number 9.
    bytes[bytes.size() - std::string_view(MESSAGE_TEXT).size() - std::string_view(TEMPLATE_TEXT).size() - 6] = 9;
    CFormInfo form;
    Load(form, bytes);
    EXPECT_EQ(dynamic_cast<CQNResponse&>(*form.m_targets.GetAt(2)).m_number, 2);
}

TEST(FormInfoArchive, DamagedBytesLoadSoundlyOrThrow)
{
    const Bytes good = SmallFormBytes();
    for (std::size_t offset = 0; offset < good.size(); ++offset) {
        // 0x7F and 0x80 lie on either side of the sign bit, so in the top byte of a position they
        // make it very large or negative.
        for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes bytes = good;
            bytes[offset] = value;
            CFormInfo form;
            try {
                Load(form, bytes);
            } catch (const CArchiveException&) {
                continue;
            }
            for (const CQNTarget* target : form.m_targets) {
                ASSERT_NE(target, nullptr);
                // A negative position becomes a huge unsigned value, so one comparison covers both
                // ends. A marker needs a character to stand on, while a text position may equal
                // the length.
                EXPECT_LT(static_cast<std::size_t>(target->m_markerPos), form.m_templateText.size()) << offset;
                EXPECT_LE(static_cast<std::size_t>(target->m_textPos), form.m_messageText.size()) << offset;
                std::string error;
                target->Validate(error);
                target->GetName();
            }
        }
    }
}
