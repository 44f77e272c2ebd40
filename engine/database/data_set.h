#pragma once
// The rows of a form's Data table. CDataSet binds the 20 fixed columns that hold plain values; e_Datamap and
// the response columns are read and written by name. CQNDataSet adds what the rest of the program needs
// around a row: the names of action and error codes, a description of every column for the data views, the
// display text of a response column, and an AddNew that starts a clean row.

#include "engine/model/target.h"
#include "foundation/ks_array.h"
#include "platform/core/date_time.h"
#include "platform/database/dao_recordset.h"

#include <string>

class CQNDoc;
class CQNParseInfo;

// Values of e_Action. 2001 to 2004 wait to be sent, 3001 and 3002 to be parsed again.
enum DataAction : long
{
    ACTION_NONE = 0,
    ACTION_DONE = 1001,
    ACTION_INITIAL = 2001,
    ACTION_REMINDER = 2002,
    ACTION_VERIFICATION = 2003,
    ACTION_QUICK_MSG = 2004,
    ACTION_PARSE = 3001,
    ACTION_REPARSE = 3002,
    ACTION_REVIEW = 4001,
};

// Values of e_ErrNo. A mail service's error code is stored above ERRNO_MAIL_BASE, up to 2000.
enum DataError : long
{
    ERRNO_NONE = 0,
    ERRNO_UNKNOWN_OPERATION = 1,
    ERRNO_PARSING = 2,
    ERRNO_SENDING = 3,
    ERRNO_BAD_ADDRESS = 4,
    // The mail server put the message off for now: the row stays due and is sent again by the next run.
    ERRNO_DEFERRED = 5,
    ERRNO_MAIL_BASE = 1000,
    ERRNO_MAIL_LAST = 2000,
};

class CDataSet : public CDaoRecordset
{
public:
    explicit CDataSet(CDaoDatabase* database = nullptr);

    long m_e_Id = 0;
    long m_e_Action = 0;
    long m_e_ErrNo = 0;
    bool m_e_ActionDone = false;
    bool m_e_DataGood = false;
    bool m_e_Preview = false;
    bool m_e_WWW = false;
    bool m_e_New = false;
    double m_e_RspWdMatch = 0;
    CDateTime m_e_Dt;
    std::string m_e_Addr;
    std::string m_e_Subject;
    std::string m_e_Name;
    long m_e_CntRem = 0;
    long m_e_CntVerify = 0;
    long m_e_CntRecv = 0;
    long m_e_CntSent = 0;
    std::string m_e_Misc;
    std::string m_e_User;
    std::string m_e_Message;
};

// One column of an open Data record set as the data views show it.
struct CDataColumnInfo
{
    // A ColumnGroup for the fixed columns, 7 and up for response columns; -1 before it is built.
    long m_group = -1;
    // Pixels; -1 before it is built.
    long m_width = -1;
    std::string m_title;
    std::string m_description;
    CDaoFieldInfo m_field;
    // The response whose column it is; null for fixed columns and columns that no response names. Not owned.
    CQNResponse* m_response = nullptr;
};

class CQNDataSet : public CDataSet
{
public:
    explicit CQNDataSet(CDaoDatabase* database = nullptr);

    // Starts a new row with every bound column but e_Id and e_Misc set to 0 or empty, and e_Dt now.
    void AddNew() override;

    // The text of an action code; -1 takes the current row's, and a Null one gives an empty text.
    std::string GetActionName(long code = -1) const;
    // The text of an error code; -1 takes the current row's, and a Null one gives an empty text.
    std::string GetErrorText(long code = -1) const;
    // The row must be in edit or add mode; the caller updates it.
    void SetAction(long code);
    // The text is not stored.
    void SetError(long code, const std::string& text);
    bool ClearError();

    // Binds the parse result to e_Datamap and writes it there: its image when it is loaded, else Null. False,
    // and the result reset, when the column cannot be written. The row must be in edit or add mode.
    bool StoreParseInfo(CQNParseInfo& result);
    // Sets e_Datamap to Null; the row must be in edit or add mode.
    void ClearParseInfo();

    // Describes every column of the open record set from the document's form. A column whose description
    // cannot be read is kept and reported through the document; false then.
    bool BuildColumnInfo(CQNDoc& document);
    // Null past the end.
    CDataColumnInfo* GetColumnInfo(int index) const { return m_columns.GetAt(index); }
    int GetColumnCount() const { return m_columns.GetSize(); }
    // The first column of the group and the last of the unbroken run that follows it; false when no column
    // has the group.
    bool FindColumnGroup(long group, int& first, int& last) const;
    // What the record views show for response column i in the current row: the chosen response's label,
    // "Yes" or "No"; an empty text for other columns and values.
    std::string GetDisplayText(int index) const;

    // The current row as the message composer reads its answers.
    FieldValueSource& FieldSource() { return m_fieldSource; }

private:
    class CRowSource : public FieldValueSource
    {
    public:
        explicit CRowSource(CQNDataSet& owner) : m_owner(owner) {}
        bool IsOpen() const override { return m_owner.IsOpen(); }
        CVariant GetFieldValue(const std::string& column) override { return m_owner.GetFieldValue(column); }

    private:
        CQNDataSet& m_owner;
    };

    CKSArray<CDataColumnInfo> m_columns;
    CRowSource m_fieldSource{*this};
};
