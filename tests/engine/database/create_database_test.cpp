/*
 * Tests the database that CreateDatabase makes from a form, by reading the file back through
 * record sets. They cover the tables of a new file, a rebuild over existing rows, group tallies
 * stored as an image, and stored answers whose question changes its type. The fixture gives a home
 * folder and a document, records the message boxes shown and supplies the answers set beforehand.
 * Tests that add rows close the document's database before they open the file on their own.
 */
#include "engine/database/report_sets.h"
#include "foundation/file_utils.h"
#include "foundation/variant_text.h"
#include "platform/database/dao_table_def.h"
#include "tests/engine/document/document_fixture.h"

#include <gtest/gtest.h>

namespace {

// The defaulted comparison lets a test compare whole lists, so a missing, extra or misplaced row
// fails as well as a wrong value.
struct QuestionRow
{
    std::string name;
    long type;
    long responseCount;
    bool operator==(const QuestionRow&) const = default;
};

struct ResponseRow
{
    long questionId;
    long number;
    std::string dataName;
    long value;
    std::string text;
    bool operator==(const ResponseRow&) const = default;
};

std::vector<QuestionRow> Questions(CDaoDatabase& database)
{
    CREPQuestionRs rows(&database);
    // Ordered by ID, since the expected lists depend on the order and a query without one promises
    // none.
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Questions ORDER BY ID");
    std::vector<QuestionRow> result;
    for (; !rows.IsEOF(); rows.MoveNext())
        result.push_back({rows.m_name, rows.m_type, rows.m_responseCount});
    return result;
}

std::vector<ResponseRow> Responses(CDaoDatabase& database)
{
    CREPResponseRs rows(&database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Responses ORDER BY ID");
    std::vector<ResponseRow> result;
    for (; !rows.IsEOF(); rows.MoveNext())
        result.push_back({rows.m_questionId, rows.m_responseNo, rows.m_dataName, rows.m_value, rows.m_text});
    return result;
}

// A multiple choice of two, a single choice of three, and a text question whose custom name is a fixed
// column's in another case.
void BuildChoiceForm(CFormInfo& form)
{
    AddQuestion(form, QTYPE_MULTIPLE_CHOICE, "Colours", {"Red", "Blue"});
    AddQuestion(form, QTYPE_SINGLE_CHOICE, "Age", {"Young", "Middle", "Old"});
    AddQuestion(form, QTYPE_TEXT, "Address", {"Street"}, "E_ADDR");
}

// A fatal assertion ends only this function, not the calling test, and needs the void return. Only
// the address is set, so the question columns of the new rows get no value here.
void AddRows(CQNDoc& document, int count)
{
    CQNDataSet records;
    ASSERT_TRUE(document.OpenQuery(&records, QUERY_APPEND));
    for (int i = 0; i < count; ++i) {
        records.AddNew();
        records.m_e_Addr = "someone@example.org";
        records.Update();
    }
}

} // namespace

TEST(FormDatabase, DescribesTheFormInItsFourTables)
{
    CDocumentFixture f;
    CQNDoc& document = f.document->m_qnDoc;
    BuildChoiceForm(document.m_formInfo);
    const std::string path = f.home / "staff.mdb";
    ASSERT_TRUE(document.CreateDatabase(path));
    EXPECT_TRUE(f.boxes.m_boxes.empty());

    CDaoDatabase database;
    database.Open(path);
    const std::vector<std::string> columns = ColumnNames(database, "Data");
    // 21 fixed columns, e_Id at 0 to e_Message at 20, then two for the multiple choice and one for
    // the single choice. The text question adds none, because its custom name E_ADDR matches a
    // fixed column once case is ignored.
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(columns[0], "e_Id");
    EXPECT_EQ(columns[20], "e_Message");
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 21, columns.end()),
              (std::vector<std::string>{"Q1_1", "Q1_2", "Q2"}));
    // The multiple choice is a single question here, listed under the name of its first column
    // with a response count of 2.
    EXPECT_EQ(Questions(database),
              (std::vector<QuestionRow>{
                  {"Q1_1", QTYPE_MULTIPLE_CHOICE, 2}, {"Q2", QTYPE_SINGLE_CHOICE, 3}, {"E_ADDR", QTYPE_TEXT, 1}}));
    // The first number is the question's place in the form. Each response of the multiple choice
    // names its own column, while those of the other questions repeat their question's column; the
    // value equals the response number.
    EXPECT_EQ(Responses(database), (std::vector<ResponseRow>{{1, 1, "Q1_1", 1, "Red"},
                                                             {1, 2, "Q1_2", 2, "Blue"},
                                                             {2, 1, "Q2", 1, "Young"},
                                                             {2, 2, "Q2", 2, "Middle"},
                                                             {2, 3, "Q2", 3, "Old"},
                                                             {3, 1, "E_ADDR", 1, "Street"}}));

    CREPGroupRs groups(&database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    ASSERT_EQ(groups.GetRecordCount(), 1);
    EXPECT_EQ(groups.m_text, "Total");
    EXPECT_EQ(groups.m_sql, "e_datagood");
    // The group a new database starts with has no date, total or tallies yet, only its text and
    // its condition.
    EXPECT_TRUE(groups.IsFieldNull(&groups.m_dt));
    EXPECT_TRUE(groups.IsFieldNull(&groups.m_total));
    EXPECT_TRUE(groups.IsFieldNull(&groups.m_tallyImage));
}

// Rebuilds the same file four times: over an empty table, cancelled at the question, and accepted,
// after the first creation. Rows and groups have to survive the accepted rebuild, but the tallies
// cached in the groups must not.
TEST(FormDatabase, RebuildsKeepingRowsAndDroppingCachedTallies)
{
    CDocumentFixture f;
    CQNDoc& document = f.document->m_qnDoc;
    AddQuestion(document.m_formInfo, QTYPE_TEXT, "Town", {"Town"});
    f.SaveAs("Staff.qnf");
    const std::string path = f.home / "staff.mdb";
    ASSERT_TRUE(document.CreateDatabase(path));
    // An empty Data table is rebuilt without a question.
    ASSERT_TRUE(document.CreateDatabase(path));
    EXPECT_TRUE(f.boxes.m_boxes.empty());

    AddRows(document, 3);
    {
        // The block ends the record set before the database it reads from is closed below.
        CREPGroupRs groups(&document.m_database);
        groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
        // Edits the group that came with the database and then adds a second one, so both have a
        // cached image to lose.
        groups.Edit();
        groups.m_tallyImage = {1, 2, 3};
        groups.Update();
        groups.AddNew();
        groups.m_text = "Late";
        groups.m_sql = "e_dt > #01/01/2026#";
        groups.m_tallyImage = {4, 5};
        groups.Update();
    }
    document.CloseDatabase();

    // Cancelled at the question: nothing changes.
    AddQuestion(document.m_formInfo, QTYPE_YESNO, "Again?", {"Yes"});
    // The answer has to be set before the call that shows the box.
    f.boxes.Answer(IDCANCEL);
    EXPECT_FALSE(document.CreateDatabase(path));
    ASSERT_EQ(f.boxes.m_boxes.size(), 1u);
    EXPECT_EQ(f.boxes.m_boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_HELP);
    EXPECT_EQ(f.boxes.m_boxes[0].helpContext, 32931u);
    {
        CDaoDatabase database;
        database.Open(path);
        // 21 fixed columns and Q1: the question just added to the form in memory did not reach the
        // file.
        EXPECT_EQ(ColumnNames(database, "Data").size(), 22u);
    }

    f.boxes.Answer(IDOK);
    ASSERT_TRUE(document.CreateDatabase(path));
    CDaoDatabase database;
    database.Open(path);
    const std::vector<std::string> columns = ColumnNames(database, "Data");
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 21, columns.end()), (std::vector<std::string>{"Q1", "Q2"}));
    CQNDataSet rows(&database);
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM Data");
    EXPECT_EQ(rows.GetRecordCount(), 3);
    EXPECT_EQ(rows.m_e_Addr, "someone@example.org");
    // The old rows have no answer to the added question, so its column is null for them.
    EXPECT_TRUE(rows.GetFieldValue("Q2").IsNull());
    CREPGroupRs groups(&database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups ORDER BY ID");
    // Both groups are still there, the added one included; the loop then finds the image null in
    // each.
    ASSERT_EQ(groups.GetRecordCount(), 2);
    for (; !groups.IsEOF(); groups.MoveNext())
        EXPECT_TRUE(groups.IsFieldNull(&groups.m_tallyImage)) << groups.m_text;
    EXPECT_EQ(Questions(database).size(), 2u);
}

namespace {

// The smallest object that can be stored in a tally list: a single number, enough to tell whether
// the right objects came back in the right order.
class CTestTally : public CObject
{
    QN_DECLARE_SERIAL(CTestTally)
public:
    CTestTally() = default;
    explicit CTestTally(std::int32_t count) : m_count(count) {}
    void Serialize(CArchive& archive) override
    {
        // One method serves both directions, so the number must be written and read with the same
        // type, or the objects after it would be read from the wrong place.
        if (archive.IsStoring())
            archive << m_count;
        else
            archive >> m_count;
    }
    std::int32_t m_count = 0;
};

QN_IMPLEMENT_SERIAL(CTestTally, 1, false)

std::vector<std::int32_t> Counts(const CKSArray<CObject>& tallies)
{
    std::vector<std::int32_t> counts;
    // The cast to a reference throws if an object of another class came back, which fails the test
    // instead of giving a wrong count.
    for (const CObject* tally : tallies)
        counts.push_back(dynamic_cast<const CTestTally&>(*tally).m_count);
    return counts;
}

} // namespace

TEST(FormDatabase, KeepsAGroupsTalliesAsAnImage)
{
    CDocumentFixture f;
    const std::string path = f.home / "staff.mdb";
    ASSERT_TRUE(f.document->m_qnDoc.CreateDatabase(path));
    CDaoDatabase database;
    database.Open(path);
    CREPGroupRs groups(&database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");

    // No cached tally yet: the list stays as it was.
    CKSArray<CObject> loaded;
    // 99 is not among the counts saved later, so it shows both that a failed load leaves the list
    // alone and that a successful one replaces its content.
    loaded.Add(std::make_unique<CTestTally>(99));
    EXPECT_FALSE(groups.LoadTallies(&loaded));
    EXPECT_EQ(Counts(loaded), std::vector<std::int32_t>{99});

    // The image is a field of the record, so it has to be saved between Edit and Update to reach
    // the table.
    groups.Edit();
    for (std::int32_t count : {7, 0, 12})
        groups.m_tallies.Add(std::make_unique<CTestTally>(count));
    ASSERT_TRUE(groups.SaveTallies());
    groups.Update();

    // A second record set reads what was stored, not what the first still holds in memory.
    CREPGroupRs again(&database);
    again.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    ASSERT_TRUE(again.LoadTallies(&loaded));
    EXPECT_EQ(Counts(loaded), (std::vector<std::int32_t>{7, 0, 12}));
    // Without an argument the tallies go into the record set's own list.
    ASSERT_TRUE(again.LoadTallies());
    EXPECT_EQ(Counts(again.m_tallies), (std::vector<std::int32_t>{7, 0, 12}));
}

// Each case stores one answer under the first type, changes the question's type or length and
// rebuilds. Either the answer comes back converted, or the rebuild is refused and the file keeps
// its column, answer and description.
TEST(FormDatabase, ConvertsStoredAnswersToAChangedTypeOrChangesNothing)
{
    // Fills the converted value of the refused cases, where it is not compared.
    const CVariant none;
    const struct
    {
        const char* why;
        std::int16_t from;
        std::int16_t to;
        CVariant stored;
        // Examples from the table: 3.7 becomes 4 and -2.5 becomes -3. An amount is counted in
        // ten-thousandths, so 12345000 is 1234.5. 3e9 is refused, being above 2147483647, the
        // largest 32-bit whole number.
        CVariant converted;
        // Null where the conversion must succeed; otherwise a part of the message that must be
        // shown.
        const char* refusal;
        // The question's length after the change. Leeds still fits into 5 characters, Leeds and
        // York with its 14 does not, and the memo of 40 is too long for the default of 30.
        std::int32_t length = 30;
    } cases[] = {
        {"a number becoming a whole number rounds", QTYPE_FLOAT, QTYPE_SINGLE_CHOICE, CVariant(3.7),
         CVariant(std::int32_t{4}), nullptr},
        {"half away from 0", QTYPE_FLOAT, QTYPE_SINGLE_CHOICE, CVariant(-2.5), CVariant(std::int32_t{-3}), nullptr},
        {"a text that is a number", QTYPE_TEXT, QTYPE_FLOAT, CVariant(" 12.5 "), CVariant(12.5), nullptr},
        {"a blank text", QTYPE_TEXT, QTYPE_CURRENCY, CVariant(" "), CVariant::MakeNull(), nullptr},
        {"a number as a text", QTYPE_FLOAT, QTYPE_TEXT, CVariant(12.25), CVariant("12.25"), nullptr},
        {"yes as a text", QTYPE_YESNO, QTYPE_MEMO, CVariant(true), CVariant("Yes"), nullptr},
        {"a text that says no", QTYPE_TEXT, QTYPE_YESNO, CVariant("No"), CVariant(false), nullptr},
        {"an amount", QTYPE_CURRENCY, QTYPE_FLOAT, CVariant(CCurrency{12345000}), CVariant(1234.5), nullptr},
        {"a text made shorter that still fits", QTYPE_TEXT, QTYPE_TEXT, CVariant("Leeds"), CVariant("Leeds"), nullptr,
         5},
        {"a text that is no number", QTYPE_TEXT, QTYPE_SINGLE_CHOICE, CVariant("abc"), none,
         "The answer 'abc' of record 1 to question 1 (column 'Q1') cannot be stored as a Single Choice answer. Give "
         "the question its former type, or change or clear that answer, and lock again; the document will not be "
         "locked."},
        {"neither yes nor no", QTYPE_TEXT, QTYPE_YESNO, CVariant("maybe"), none,
         "The answer 'maybe' of record 1 to question 1 (column 'Q1') cannot be stored as a Yes/No answer. Give the "
         "question its former type, or change or clear that answer, and lock again; the document will not be "
         "locked."},
        {"beyond an amount", QTYPE_FLOAT, QTYPE_CURRENCY, CVariant(1e300), none, "cannot be stored as a Currency"},
        {"a whole number too large", QTYPE_FLOAT, QTYPE_SINGLE_CHOICE, CVariant(3e9), none,
         "cannot be stored as a Single Choice"},
        {"a text made shorter than an answer", QTYPE_TEXT, QTYPE_TEXT, CVariant("Leeds and York"), none,
         "Question 1 (column 'Q1') now takes 5 characters, but record 1 holds an answer of 14. Make the question at "
         "least 14 characters long, or shorten the longer answers, and lock again; the document will not be "
         "locked.",
         5},
        {"a memo made a text", QTYPE_MEMO, QTYPE_TEXT, CVariant(std::string(40, 'm')), none,
         "now takes 30 characters, but record 1 holds an answer of 40"},
    };
    // Opens the file on its own and lets go of it on return, so the rebuild between the two calls
    // does not find it held open here. Returns the first record's Q1 and passes out the column's
    // type.
    const auto read = [](const std::string& path, std::int16_t* type) {
        CDaoDatabase database;
        database.Open(path);
        CDaoTableDef data(&database);
        data.Open("Data");
        *type = data.GetFieldInfo(std::string_view("Q1")).m_nType;
        CDaoRecordset rows(&database);
        rows.Open(DAO_OPEN_DYNASET, "SELECT Q1 FROM Data");
        return rows.GetFieldValue(0);
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no file, form or recorded box is left over from the one
        // before.
        CDocumentFixture f;
        CQNDoc& document = f.document->m_qnDoc;
        AddQuestion(document.m_formInfo, c.from, "Answer", {"Answer"});
        f.SaveAs("Staff.qnf");
        const std::string path = f.home / "staff.mdb";
        ASSERT_TRUE(document.CreateDatabase(path)) << c.why;
        {
            // The record set must be gone before the database is closed after the block.
            CQNDataSet records;
            ASSERT_TRUE(document.OpenQuery(&records, QUERY_APPEND));
            records.AddNew();
            records.m_e_Addr = "ann@example.org";
            records.SetFieldValue("Q1", c.stored);
            records.Update();
        }
        document.CloseDatabase();
        std::int16_t typeBefore = 0;
        // Read before the rebuild, to be compared with the file after a refusal.
        const CVariant before = read(path, &typeBefore);

        // Changes the question inside the form itself, so the next CreateDatabase sees a form that
        // differs from the file.
        auto& question = dynamic_cast<CQNQuestion&>(*document.m_formInfo.m_targets.GetAt(0));
        question.m_type = c.to;
        question.SetLength(c.length);
        // Accepts the rebuild, should it ask.
        f.boxes.Answer(IDOK);
        const bool built = document.CreateDatabase(path);
        std::int16_t type = 0;
        const CVariant after = read(path, &type);
        if (c.refusal) {
            EXPECT_FALSE(built) << c.why;
            // The refusal has to be the only box, with no question shown before it.
            ASSERT_EQ(f.boxes.m_boxes.size(), 1u) << c.why;
            // Searched for as a part of the text, so a case may give only the words that matter to
            // it.
            EXPECT_NE(f.boxes.m_boxes[0].text.find(c.refusal), std::string::npos)
                << c.why << ": " << f.boxes.m_boxes[0].text;
            EXPECT_EQ(f.boxes.m_boxes[0].text.substr(0, 6), "STAFF\n") << c.why;
            // Nothing changed: not the column, not its answer, not the description of the form.
            EXPECT_EQ(type, typeBefore) << c.why;
            EXPECT_EQ(after, before) << c.why;
            CDaoDatabase database;
            database.Open(path);
            ASSERT_EQ(Questions(database).size(), 1u);
            // The form in memory already has the new type; the table in the file must still name
            // the old one.
            EXPECT_EQ(Questions(database)[0].type, c.from) << c.why;
        } else {
            EXPECT_TRUE(built) << c.why;
            EXPECT_EQ(after, c.converted) << c.why << ": " << VariantToDisplayText(after);
            // A null answer carries no type to compare. For the others the type is checked as well
            // as the value, so that a whole number, for example, is stored as one.
            if (!c.converted.IsNull()) {
                EXPECT_EQ(after.Type(), c.converted.Type()) << c.why;
            }
        }
    }
}
