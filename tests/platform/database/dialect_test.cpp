/*
 * Checks how Jet SQL is understood, first by the rows it selects and at the end by the SQLite text
 * it becomes. The fixture stores eight rows in a fixed order, so that their automatic ids run from
 * 1 to 8 and the case tables can name the expected rows by id. Filters go through Select, which
 * returns ids, while whole statements go through Query, which keeps the recordset open for a
 * closer look. The last test translates texts directly and needs no database.
 */
#include "platform/core/exceptions.h"
#include "platform/database/dao_recordset.h"
#include "platform/database/jet_dialect.h"
#include "tests/platform/database/data_table.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// An empty optional or a null pointer means that the column is left unset and stays Null, which
// several queries must tell apart from 0, False and empty text.
struct Row
{
    long action;
    std::optional<long> error;
    bool done;
    bool good;
    const char* date; // stored text, or null
    long reminders;
    std::optional<bool> q1;
    const char* q2;
    std::optional<long> q3;
    const char* address;
    const char* name;
};

// Rows 1 to 8 of a small Data table, each of them chosen for one or two of the queries below.
const Row ROWS[] = {
    {2001, 0, false, false, "2024-03-01 10:00:00", 0, {}, nullptr, {}, "user1@example.org", "One"},
    {2001, 0, true, false, "2024-03-01 10:00:00", 0, {}, nullptr, {}, "bob@example.com", "Two"},
    {2002, {}, false, false, nullptr, 1, {}, nullptr, {}, "Bab@Example.org", "Three"},
    {1001, 0, true, true, "2024-03-05 09:30:00", 2, true, "yes please", 5, "user4@example.org", "Four"},
    {3001, 0, false, false, "2024-03-04 00:00:00", 0, {}, nullptr, {}, "user5@example.org", "O'Brien"},
    {2001, 1004, false, false, "2024-03-01 11:00:00", 0, {}, nullptr, {}, "user6@example.org", "Six"},
    {1001, 0, true, true, "2024-03-06 12:00:00", 3, false, "", 7, "user7@example.org", "Seven"},
    {2002, 0, false, false, "2024-03-02 08:00:00", 3, {}, nullptr, {}, "user8@example.org", "Eight"},
};

class Dialect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database.Create(m_home / "form.mdb");
        CreateDataTable(m_database);
        CDaoRecordset data(&m_database);
        data.Open(DAO_OPEN_TABLE, "Data");
        // The order matters: e_Id counts up from 1, so the first element becomes row 1 in the
        // expected results.
        for (const Row& row : ROWS) {
            data.AddNew();
            data.SetFieldValue("e_Action", static_cast<std::int32_t>(row.action));
            if (row.error)
                data.SetFieldValue("e_ErrNo", static_cast<std::int32_t>(*row.error));
            data.SetFieldValue("e_ActionDone", row.done);
            data.SetFieldValue("e_DataGood", row.good);
            if (row.date)
                data.SetFieldValue("e_Dt", DateFromText(row.date));
            data.SetFieldValue("e_CntRem", static_cast<std::int32_t>(row.reminders));
            if (row.q1)
                data.SetFieldValue("Q1", *row.q1);
            if (row.q2)
                data.SetFieldValue("Q2", row.q2);
            if (row.q3)
                data.SetFieldValue("Q3", static_cast<std::int32_t>(*row.q3));
            data.SetFieldValue("e_Addr", row.address);
            data.SetFieldValue("e_Name", row.name);
            data.Update();
        }
        CDaoTableDef responses(&m_database);
        responses.Create("Responses");
        responses.CreateField(Field("ID", DAO_LONG, 4, true, DAO_AUTO_INCREMENT));
        responses.CreateField(Field("QuestionID", DAO_LONG));
        responses.CreateField(Field("Valence", DAO_LONG));
        responses.Append();
        // Question 1 gets valence 1 before -1, so a query ordered by valence can't pass merely by
        // returning the rows as they were inserted.
        m_database.Execute("INSERT INTO Responses (QuestionID, Valence) VALUES (1, 1)");
        m_database.Execute("INSERT INTO Responses (QuestionID, Valence) VALUES (1, -1)");
        m_database.Execute("INSERT INTO Responses (QuestionID, Valence) VALUES (2, 0)");
    }

    // The text must hold all six numbers, as in 2024-03-01 10:00:00, because the parts have no
    // values of their own beforehand.
    static CDateTime DateFromText(const char* text)
    {
        int y, mo, d, h, mi, s;
        std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        return CDateTime::FromParts(y, mo, d, h, mi, s);
    }

    // The ids of the rows that a filter selects, opened the way documents open their queries.
    std::vector<long> Select(const std::string& filter)
    {
        CDaoRecordset data(&m_database);
        // An empty filter leaves out the where clause. The ids are compared as a list, so the
        // order in which rows arrive counts as well as which rows they are.
        data.Open(DAO_OPEN_DYNASET, "SELECT * FROM data " + (filter.empty() ? "" : " where " + filter));
        std::vector<long> ids;
        for (; !data.IsEOF(); data.MoveNext())
            ids.push_back(data.GetFieldValue("e_Id").Get<std::int32_t>());
        return ids;
    }

    // The reference is good only until the next call, which destroys the recordset behind it. A
    // test has to finish with one result before it asks for another.
    CDaoRecordset& Query(const std::string& sql)
    {
        m_query = std::make_unique<CDaoRecordset>(&m_database);
        m_query->Open(DAO_OPEN_DYNASET, sql);
        return *m_query;
    }

    // Members are destroyed in reverse order: first the recordset, then the database it reads,
    // then the home that holds the file.
    CTempHome m_home;
    CDaoDatabase m_database;
    std::unique_ptr<CDaoRecordset> m_query;
};

TEST_F(Dialect, SelectsTheRowsOfEveryDocumentFilter)
{
    // Take the case named send. It wants actions 2001 to 2004 that aren't done, have no error and
    // are dated before 10 March or not at all. Rows 1 and 8 fit, and row 3 fits with its Null date
    // and Null error. Row 2 is done already, and row 6 carries error 1004.
    const struct
    {
        const char* why;
        std::string filter;
        std::vector<long> ids;
    } cases[] = {
        {"all", "", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"done", "e_datagood", {4, 7}},
        {"not done", "(not e_datagood)", {1, 2, 3, 5, 6, 8}},
        {"errors", "(e_errno>0)", {6}},
        {"parse", "((e_ErrNo=0 OR e_ErrNo IS NULL) AND NOT e_ActionDone AND e_Action>=3000 AND e_Action<3003)", {5}},
        {"pending", "(not e_actiondone)", {1, 3, 5, 6, 8}},
        {"send",
         "((e_ErrNo=0 OR e_ErrNo IS NULL) AND NOT e_ActionDone AND e_Action>2000 AND e_Action<2005 AND (( "
         "e_dt<#03/10/2024 00:00:00#) OR (e_dt IS NULL) OR isempty(e_dt)))",
         {1, 3, 8}},
        {"reminder",
         "(not e_datagood OR isnull(e_datagood)) AND (e_ErrNo=0 OR isnull(e_ErrNo)) AND ( (e_ActionDone AND "
         "e_Action=2001 AND ((e_dt)<#03/09/2024 00:00:00#)) OR ( ((not e_ActionDone) OR isnull(e_actiondone))  AND "
         "e_Action=2002)) AND (not e_CntRem>3)",
         {2, 3, 8}},
        {"reminder without interval", "(e_datagood and not e_datagood)", {}},
        {"maximum reminders", "((not e_datagood) and (e_cntrem>=3))", {8}},
    };
    // In the reminder case, row 2 enters as a finished 2001 older than 9 March, and rows 3 and 8
    // as unfinished 2002s. NOT binds more loosely than the comparison, so row 8 with its 3
    // reminders passes "not e_CntRem>3".
    for (const auto& c : cases)
        EXPECT_EQ(Select(c.filter), c.ids) << c.why;
}

TEST_F(Dialect, TranslatesLiteralsNamesAndFunctions)
{
    // Null and True need care. NOT Q1 has to select the six rows where Q1 is Null as well as row
    // 7, where it is False. A comparison yields 1 in SQLite while a stored True is -1, so
    // comparing the two as numbers would select nothing; a test set against True, False or -1 must
    // go by its truth instead.
    const struct
    {
        const char* why;
        // Patterns use Jet's signs: * for a run of characters, ? for one, # for a digit and
        // brackets for a set, all without regard to case. So '[r-t]*' finds Two, Three, Six and
        // Seven. The signs % and _ stand for themselves, which is why 'user_%' finds nothing.
        std::string filter;
        // A date without a time means midnight, so rows 4 and 7 are on or after #3/5/2024#. The
        // year 24 is read as 2024 and 99 as 1999. Row 3 is missing even from the last case,
        // because a comparison with its Null date doesn't hold.
        std::vector<long> ids;
    } cases[] = {
        {"NOT holds for a Null Boolean", "not Q1", {1, 2, 3, 5, 6, 7, 8}},
        {"NOT before a bracketed name", "not [Q1] AND e_DataGood", {7}},
        {"a bare Boolean is true", "Q1", {4}},
        {"True is -1", "Q1 = True", {4}},
        {"False is 0", "Q1 = False", {7}},
        {"isnull", "isnull(Q1)", {1, 2, 3, 5, 6, 8}},
        {"isempty never holds for a column, Null or empty text", "isempty(Q2) OR isempty(Q3)", {}},
        {"answered texts, an empty one too", "(NOT ISNULL([Q2])) AND (NOT ISEMPTY([Q2]))", {4, 7}},
        {"LIKE with *", "e_Addr LIKE '*@example.org'", {1, 3, 4, 5, 6, 7, 8}},
        {"LIKE with ? ignores case", "e_addr like 'b?b@*'", {2, 3}},
        {"LIKE keeps % and _ literal", "e_Addr LIKE 'user_%'", {}},
        {"= ignores case", "e_addr = 'BOB@EXAMPLE.COM'", {2}},
        {"double-quoted string", "[e_Addr] = \"bob@example.com\"", {2}},
        {"doubled single quote", "e_Name = 'O''Brien'", {5}},
        {"single quote inside double quotes", "e_Name = \"O'Brien\"", {5}},
        {"date and time", "e_dt = #03/05/2024 09:30:00#", {4}},
        {"date without time", "e_dt >= #3/5/2024#", {4, 7}},
        {"date in ISO order", "e_dt < #2024-03-01 10:30:00#", {1, 2}},
        {"& joins texts", "Q2 & 'x' = 'yes pleasex'", {4}},
        {"names ignore case", "E_ACTION = 3001", {5}},
        {"a bracket inside a string is no name", "e_Name = '[e_Addr]'", {}},
        {"LIKE with a range", "e_Name LIKE '[r-t]*'", {2, 3, 6, 7}},
        {"LIKE with a set and ?", "e_Name LIKE '?[hwi]*'", {2, 3, 6, 8}},
        {"LIKE with a negated class", "e_Name LIKE '[!eost]*'", {4}},
        {"a negated range inside", "e_Name LIKE '*[!a-z]*'", {5}},
        {"LIKE with # for a digit", "e_Addr LIKE 'user#@*'", {1, 4, 5, 6, 7, 8}},
        {"LIKE ending in a digit", "e_Addr LIKE '*#'", {}},
        {"NOT LIKE with a class", "e_Name NOT LIKE '[a-s]*'", {2, 3}},
        {"a one-character class is that character", "e_Addr LIKE '*[.]org'", {1, 3, 4, 5, 6, 7, 8}},
        {"a test compared with True", "(e_CntRem > 2) = True", {7, 8}},
        {"a test unequal to True", "(e_CntRem > 2) <> True", {1, 2, 3, 4, 5, 6}},
        {"True compared with a test", "True = (e_Action = 2002) AND e_CntRem = 1", {3}},
        {"a bare comparison compared with True", "e_CntRem > 2 = True", {7, 8}},
        {"a test compared with -1", "(e_CntRem > 2) = -1 AND e_Action = 1001", {7}},
        {"isnull compared with True", "isnull(e_dt) = True", {3}},
        {"a negated column compared with True", "(NOT e_DataGood) = True AND e_Action = 2002", {3, 8}},
        {"a Boolean column compared with True", "e_DataGood = True", {4, 7}},
        {"a test compared with False", "(e_CntRem > 2) = False", {1, 2, 3, 4, 5, 6}},
        {"a two-digit year of this century", "e_dt >= #3/5/24#", {4, 7}},
        {"a two-digit year of the last century", "e_dt > #1/2/99#", {1, 2, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Select(c.filter), c.ids) << c.why;
}

TEST_F(Dialect, RefusesUnknownNamesAndBrokenTexts)
{
    const struct
    {
        const char* why;
        std::string filter;
        // A name that doesn't exist has a code of its own, apart from that of a text that can't be
        // parsed. The case with "e_Action" in double quotes gets there through e_Nothing.
        long code;
    } cases[] = {
        {"unknown column", "e_Nothing = 1", DAO_ERROR_UNKNOWN_NAME},
        {"unknown bracketed column", "[e Nothing] = 1", DAO_ERROR_UNKNOWN_NAME},
        {"a double-quoted text is never a name", "\"e_Action\" = 2001 AND e_Nothing", DAO_ERROR_UNKNOWN_NAME},
        {"bad date", "e_dt < #13/45/2024#", DAO_ERROR_SYNTAX},
        {"open string", "e_Name = 'One", DAO_ERROR_SYNTAX},
        {"open bracket", "[e_Name = 'One'", DAO_ERROR_SYNTAX},
        {"syntax", "e_Action = = 1", DAO_ERROR_SYNTAX},
        {"second statement", "e_Action = 1; DELETE FROM Data", DAO_ERROR_SYNTAX},
        {"open character class", "e_Name LIKE '[a-c*'", DAO_ERROR_SYNTAX},
        {"empty character class", "e_Name LIKE '[]*'", DAO_ERROR_SYNTAX},
        {"backward range", "e_Name LIKE '[z-a]*'", DAO_ERROR_SYNTAX},
    };
    for (const auto& c : cases) {
        try {
            Select(c.filter);
            ADD_FAILURE() << c.why;
        } catch (const CDaoException& e) {
            EXPECT_EQ(e.m_errorCode, c.code) << c.why << ": " << e.m_description;
            EXPECT_FALSE(e.m_description.empty());
        }
    }
    // One of the cases carried a DELETE behind its filter; eight rows show that refusing the text
    // also kept that part from running.
    EXPECT_EQ(Select("").size(), 8U) << "nothing was deleted";
}

TEST_F(Dialect, RunsTheReportQueries)
{
    // Reads the first column of the first row. The value is taken before the next query replaces
    // the recordset.
    auto single = [&](const std::string& sql) { return Query(sql).GetFieldValue(0); };

    EXPECT_EQ(single("SELECT COUNT(*) FROM DATA WHERE (e_datagood)"), CVariant(2));
    const CVariant latest = single("SELECT max(e_dt) FROM Data WHERE (e_datagood)");
    // Dates are stored as text, yet the result of max comes back as a date and not as a string.
    EXPECT_EQ(latest, CVariant(CDateTime::FromParts(2024, 3, 6, 12, 0, 0)));
    // An aggregate over no rows still yields one row, and its value is Null.
    EXPECT_TRUE(single("SELECT max(e_dt) FROM Data WHERE (e_ErrNo = 999)").IsNull());
    // Row 4 holds True and row 7 False, so the sum is -1 + 0. A count of Yes answers is therefore
    // the negated sum.
    EXPECT_EQ(single("SELECT  SUM([Q1]) FROM Data WHERE (e_datagood);"), CVariant(-1));
    EXPECT_EQ(single("SELECT count(*) FROM Data WHERE (NOT ISNULL([Q2])) AND (NOT ISEMPTY([Q2])) AND (e_datagood);"),
              CVariant(2));
    // The bounds take in the 5 of row 4 and leave out the 7 of row 7.
    EXPECT_EQ(single("SELECT Count([Q3]) FROM Data WHERE ([Q3]>0) AND ([Q3]>=5) AND ([Q3]<7) AND (e_datagood)"),
              CVariant(1));

    CDaoRecordset& numeric =
        Query("SELECT Avg([Q3]), Count([Q3]), stdev([Q3]) FROM Data WHERE ([Q3]>0) AND (e_datagood);");
    EXPECT_EQ(numeric.GetFieldValue(0), CVariant(6.0));
    EXPECT_EQ(numeric.GetFieldValue(1), CVariant(2));
    // This is the sample deviation, which divides by n - 1. For 5 and 7 around the mean 6 that is
    // the root of (1 + 1) / 1.
    EXPECT_NEAR(numeric.GetFieldValue(2).Get<double>(), std::sqrt(2.0), 1e-12);
    EXPECT_FALSE(numeric.CanUpdate());

    CDaoRecordset& grouped = Query("SELECT [Q3], Count(*) AS cnt FROM data WHERE (e_datagood) GROUP BY [Q3]");
    EXPECT_EQ(grouped.GetFieldInfo(1).m_strName, "cnt");
    std::vector<std::pair<CVariant, CVariant>> groups;
    for (; !grouped.IsEOF(); grouped.MoveNext())
        groups.emplace_back(grouped.GetFieldValue(0), grouped.GetFieldValue("cnt"));
    EXPECT_EQ(groups,
              (std::vector<std::pair<CVariant, CVariant>>{{CVariant(5), CVariant(1)}, {CVariant(7), CVariant(1)}}));
    // A grouped row stands for several stored rows or none in particular, so there is nothing that
    // an edit could be written to.
    EXPECT_THROW(grouped.Edit(), CDaoException);

    CDaoRecordset& answers = Query("SELECT e_id, [Q2] FROM data WHERE (e_datagood) AND (not isnull([Q2]))");
    std::vector<std::pair<CVariant, CVariant>> texts;
    for (; !answers.IsEOF(); answers.MoveNext())
        texts.emplace_back(answers.GetFieldValue(0), answers.GetFieldValue(1));
    // Row 7 was answered with an empty text, which is not Null and so belongs in the list.
    EXPECT_EQ(texts, (std::vector<std::pair<CVariant, CVariant>>{{CVariant(4), CVariant("yes please")},
                                                                 {CVariant(7), CVariant("")}}));

    CDaoRecordset& valence = Query("SELECT MIN(valence), MAX(valence) FROM responses WHERE questionid = 1");
    EXPECT_EQ(valence.GetFieldValue(0), CVariant(-1));
    EXPECT_EQ(valence.GetFieldValue(1), CVariant(1));

    CDaoRecordset& ordered = Query("SELECT * FROM responses WHERE questionid=1 ORDER BY valence");
    EXPECT_EQ(ordered.GetFieldValue("Valence"), CVariant(-1));

    try {
        Query("SELECT   FROM Data WHERE (e_datagood);");
        ADD_FAILURE() << "an empty column list";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, DAO_ERROR_SYNTAX);
    }
}

TEST_F(Dialect, ARecordSetOnlyReads)
{
    // The first text is no query at all, and the second puts a deletion behind a valid one. Both
    // are refused, and the count that follows shows that no row went.
    EXPECT_THROW(Query("DELETE FROM Data"), CDaoException);
    EXPECT_THROW(Query("SELECT * FROM Data; DELETE FROM Data"), CDaoException);
    EXPECT_EQ(Select("").size(), 8U);
}

} // namespace

namespace {

TEST(DialectText, WritesBooleanTestsSoThatAnIndexServesThem)
{
    // The flag tells whether the column is required. A required column can't be Null, so NOT
    // becomes a plain "=0" that an index can serve; the nullable q1 needs the Null test beside it.
    // The keys are lower-case, and the names in the texts match them in any case.
    const JetBooleans booleans = {{"e_actiondone", true}, {"e_datagood", true}, {"q1", false}};
    const struct
    {
        // A pattern without a set or digit stays a LIKE, with a literal underscore escaped: a_*
        // becomes a\_%. A set or # calls for GLOB, which minds case, so letters are written in
        // both cases and x turns into [xX].
        const char* jet;
        // In '[-^a]' the caret is an ordinary character, but GLOB reads a leading one as negation.
        // The caret therefore moves to the end and the hyphen stays in front, where it can't form
        // a range: '[-aA^]'. A leading ! becomes the negating caret, so '[!^]' is written '[^^]'.
        const char* sqlite;
    } cases[] = {
        {"NOT e_ActionDone AND e_Action>=3000", "\"e_ActionDone\"=0 AND e_Action>=3000"},
        {"e_datagood", "e_datagood"},
        {"(not Q1)", "((\"Q1\"=0 OR \"Q1\" IS NULL))"},
        {"not e_CntRem>3", "not e_CntRem>3"},
        {"e_Addr IS NOT NULL", "e_Addr IS NOT NULL"},
        {"[e_Addr] LIKE \"a_*\"", "\"e_Addr\" LIKE 'a\\_%' ESCAPE '\\'"},
        {"isnull(e_dt) OR e_dt<#03/10/2024 08:05:09#", "((e_dt) IS NULL) OR e_dt<'2024-03-10 08:05:09'"},
        {"SELECT Count(*) AS cnt FROM data;", "SELECT Count(*) AS cnt FROM data"},
        {"e_Name LIKE '[-^a]#?'", "e_Name GLOB '[-aA^][0-9]?'"},
        {"e_Name LIKE '[!^]*x'", "e_Name GLOB '[^^]*[xX]'"},
        {"(a = 1) = True OR True = (b < 2)", "(a = 1) <> 0 OR 0 <> (b < 2)"},
    };
    // Names outside the map are not treated as Booleans, so "not e_CntRem>3" passes through
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(CJetStatement(c.jet).Translate(booleans), c.sqlite) << c.jet;
}

} // namespace
