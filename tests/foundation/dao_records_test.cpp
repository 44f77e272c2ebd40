#include "foundation/dao_records.h"
#include "foundation/dao_schema.h"
#include "foundation/dao_serializable.h"
#include "tests/foundation/data_definitions.h"
#include "tests/support/notifications.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

class CCounterSet : public CDaoRecordset
{
public:
    explicit CCounterSet(CDaoDatabase* database) : CDaoRecordset(database)
    {
        Bind("[e_Id]", m_id);
        Bind("[e_CntRem]", m_reminders);
        Bind("[e_Addr]", m_address);
    }
    long m_id = 0;
    long m_reminders = 0;
    std::string m_address;
};

// A parse result as an image in e_Datamap.
class CParseImage : public CDAOSerializable
{
    QN_DECLARE_SERIAL(CParseImage)
public:
    CParseImage() { m_strFieldName = "e_Datamap"; }
    void Serialize(CArchive& archive) override
    {
        std::uint16_t schema = 1;
        SerializeSchemaVersion(1, schema, archive);
        if (archive.IsStoring())
            archive << m_confidence << m_quote;
        else
            archive >> m_confidence >> m_quote;
    }
    std::int32_t m_confidence = 0;
    std::string m_quote;
};
QN_IMPLEMENT_SERIAL(CParseImage, 1, true)

class RecordHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DaoCreateDatabase(m_database, m_path));
        ASSERT_TRUE(DaoCreateTable(m_database, "Data", DATA_FIELDS, DATA_INDEXES));
    }

    void AddRows(int count)
    {
        CCounterSet rows(&m_database);
        ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "[data]", DAO_OPEN_TABLE, 0, true));
        for (int i = 0; i < count; ++i) {
            rows.AddNew();
            rows.m_address = "user" + std::to_string(i + 1) + "@example.org";
            rows.Update();
        }
    }

    CTempHome m_home;
    std::string m_path = m_home / "form.mdb";
    CNotifications m_notes;
    CDaoDatabase m_database;
};

TEST_F(RecordHelpers, CountAndWalkARecordSet)
{
    CCounterSet rows(&m_database);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data ", DAO_OPEN_DYNASET, 0, true));
    EXPECT_EQ(DaoGetRecordCount(rows), 0);
    EXPECT_FALSE(DaoMoveFirst(rows));
    EXPECT_FALSE(DaoEditWithRetry(rows));
    rows.Close();

    AddRows(3);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data ", DAO_OPEN_DEFAULT, 0, true));
    rows.MoveLast();
    EXPECT_EQ(DaoGetRecordCount(rows), 3);
    EXPECT_EQ(rows.m_id, 1) << "the count leaves the record set on its first row";

    int edited = 0;
    while (DaoEditWithRetry(rows)) {
        ASSERT_TRUE(DaoIncrementField(rows, rows.m_reminders));
        rows.Update();
        rows.MoveNext();
        ++edited;
    }
    EXPECT_EQ(edited, 3);

    rows.Requery();
    long reminders = -1;
    EXPECT_TRUE(DaoGetFieldLongByName(rows, "e_CntRem", reminders));
    EXPECT_EQ(reminders, 1) << "a Null counter becomes 1";
    rows.Edit();
    rows.m_reminders = 4;
    ASSERT_TRUE(DaoIncrementField(rows, rows.m_reminders));
    EXPECT_EQ(rows.m_reminders, 5);
    rows.CancelUpdate();

    // A row deleted by someone else while the walk goes on is passed over.
    rows.Requery();
    CDaoDatabase other;
    ASSERT_TRUE(DaoOpenDatabase(other, m_path, true));
    other.Execute("DELETE FROM Data WHERE e_Id = 1");
    EXPECT_TRUE(DaoEditWithRetry(rows));
    EXPECT_EQ(rows.m_id, 2);
    EXPECT_TRUE(m_notes.m_boxes.empty());
}

TEST_F(RecordHelpers, ReadFieldsAsNumbersAndTexts)
{
    AddRows(1);
    CDaoRecordset rows(&m_database);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data ", DAO_OPEN_DYNASET, 0, true));
    long number = -1;
    EXPECT_TRUE(DaoGetFieldLongByName(rows, "e_Action", number)) << "Null";
    EXPECT_EQ(number, 0);
    rows.Edit();
    rows.SetFieldValue("e_Dt", CDateTime::FromParts(2024, 1, 2));
    rows.SetFieldValue("e_RspWdMatch", 62.5);
    rows.Update();
    EXPECT_FALSE(DaoGetFieldLongByName(rows, "e_Dt", number)) << "a date";
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(DaoGetFieldLongByName(rows, "e_Nothing", number));
    double confidence = 0;
    EXPECT_TRUE(DaoGetFieldDoubleByIndex(rows, 8, confidence));
    EXPECT_EQ(confidence, 62.5);
    EXPECT_TRUE(DaoGetFieldLongByIndex(rows, 8, number));
    EXPECT_EQ(number, 63);

    CDaoFieldInfo field;
    EXPECT_TRUE(DaoGetFieldInfoByIndex(rows, 10, field));
    EXPECT_EQ(field.m_strName, "e_Addr");
    EXPECT_TRUE(DaoGetFieldInfoByName(rows, "E_USER", field));
    EXPECT_EQ(field.m_lSize, 20);
    EXPECT_FALSE(DaoGetFieldInfoByIndex(rows, 99, field));

    rows.MoveNext();
    CVariant value(7);
    EXPECT_FALSE(DaoGetFieldValueByIndex(rows, 0, value)) << "after the last row";
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(DaoSetFieldValue(rows, "e_Addr", CVariant("no edit")));
    EXPECT_TRUE(m_notes.m_boxes.empty());
}

TEST_F(RecordHelpers, FitTextToItsField)
{
    CDaoRecordset rows(&m_database);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "Data", DAO_OPEN_TABLE, 0, true));
    std::string text(25, 'x');
    EXPECT_FALSE(DaoFitTextToField(rows, "e_User", text));
    EXPECT_EQ(text, std::string(19, 'x') + "*");
    text = std::string(20, 'y');
    EXPECT_TRUE(DaoFitTextToField(rows, "e_User", text));
    EXPECT_EQ(text, std::string(20, 'y'));
    text = std::string(5000, 'm');
    EXPECT_TRUE(DaoFitTextToField(rows, "e_Message", text));
    EXPECT_THROW(DaoFitTextToField(rows, "e_Nothing", text), CDaoException);
}

TEST_F(RecordHelpers, ReportFailuresOnlyWhereAsked)
{
    CDaoRecordset rows(&m_database);
    EXPECT_FALSE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data where e_Nothing", DAO_OPEN_DYNASET, 0, false));
    EXPECT_TRUE(m_notes.m_boxes.empty());
    EXPECT_FALSE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data where e_Nothing", DAO_OPEN_DYNASET, 0, true));
    ASSERT_EQ(m_notes.m_boxes.size(), 1U);
    EXPECT_EQ(m_notes.m_boxes[0].text,
              "The query uses a name that the database doesn't know (no such column: e_Nothing).");

    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "Data", DAO_OPEN_TABLE, 0, true));
    EXPECT_TRUE(DaoSetCurrentIndex(rows, "e_id", true));
    EXPECT_FALSE(DaoSetCurrentIndex(rows, "e_nothing", false));
    EXPECT_EQ(m_notes.m_boxes.size(), 1U);
    EXPECT_FALSE(DaoSetCurrentIndex(rows, "e_nothing", true));
    ASSERT_EQ(m_notes.m_boxes.size(), 2U);
    EXPECT_EQ(m_notes.m_boxes[1].text,
              "Couldn't open database--Exception: The table 'Data' has no index 'e_nothing'..");
}

TEST_F(RecordHelpers, EditWaitsForAnotherProgramThenRaises)
{
    AddRows(1);
    CDaoRecordset rows(&m_database);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data ", DAO_OPEN_DYNASET, 0, true));
    CProgramRunner shell({"sqlite3", "-batch", m_path});
    shell.Send(".timeout 10000\nBEGIN EXCLUSIVE;\nUPDATE Data SET e_Name = 'other';\n.print locked\n");
    ASSERT_EQ(shell.ReadLine(), "locked");
    try {
        DaoEditWithRetry(rows);
        ADD_FAILURE() << "the lock was not reported";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_errorCode, DAO_ERROR_LOCKED);
    }
    shell.Send("ROLLBACK;\n");
    shell.Finish();
    EXPECT_TRUE(DaoEditWithRetry(rows));
}

TEST_F(RecordHelpers, ObjectsLiveAsImagesInAColumn)
{
    AddRows(2);
    CDaoRecordset rows(&m_database);
    ASSERT_TRUE(DaoOpenRecordset(m_database, rows, "SELECT * FROM data ", DAO_OPEN_DYNASET, 0, true));

    CParseImage stored;
    stored.m_pOwner = &rows;
    stored.m_confidence = 87;
    stored.m_quote = "> ";
    rows.Edit();
    EXPECT_TRUE(stored.Save(1));
    rows.Update();

    CParseImage loaded;
    loaded.m_pOwner = &rows;
    EXPECT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_confidence, 87);
    EXPECT_EQ(loaded.m_quote, "> ");
    const CVariant image = rows.GetFieldValue("e_Datamap");
    EXPECT_EQ(image.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(image.Get<ByteArray>(), (ByteArray{1, 0, 87, 0, 0, 0, 2, '>', ' '})) << "no class name in it";

    // Not loaded: saving empties the column.
    rows.Edit();
    CParseImage empty;
    empty.m_pOwner = &rows;
    EXPECT_TRUE(empty.Save(-1));
    rows.Update();
    EXPECT_TRUE(rows.GetFieldValue("e_Datamap").IsNull());
    EXPECT_FALSE(loaded.Load()) << "a Null column";

    rows.Edit();
    rows.SetFieldValue("e_Datamap", CVariant(ByteArray{}));
    rows.Update();
    EXPECT_FALSE(DaoLoadObjectFromField(rows, "e_Datamap", loaded)) << "an empty image";
    EXPECT_TRUE(m_notes.m_boxes.empty());

    rows.Edit();
    rows.SetFieldValue("e_Datamap", CVariant(ByteArray{9, 0, 1}));
    rows.Update();
    EXPECT_FALSE(DaoLoadObjectFromField(rows, "e_Datamap", loaded)) << "a damaged image";
    EXPECT_EQ(m_notes.m_boxes.size(), 1U);

    rows.MoveNext();
    rows.MoveNext();
    EXPECT_FALSE(DaoLoadObjectFromField(rows, "e_Datamap", loaded)) << "past the end";
}

} // namespace
