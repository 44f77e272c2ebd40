#pragma once
// What the Data pane tests share: a saved, locked survey form of four questions in a temporary home, rows added
// straight into its database (recipients, and replies parsed by the engine as a cycle stores them), and the
// Data pane opened on it in a window of its own.

#include "engine/document/quorin_doc.h"
#include "platform/core/variant.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <memory>
#include <string>

class CQNPaneDB;
class QWidget;

struct CSurveyAnswers
{
    std::string name = "Zo\xEB M\xE9nard";
    std::string town = "Besan\xE7on";
    std::string again = "Yes";
    std::string hours = "12.5";
};

class CDataPaneFixture
{
public:
    CDataPaneFixture();
    ~CDataPaneFixture();

    // A recipient waiting for the initial request; its e_Id.
    long AddRecipient(const std::string& address, long action = 2001, long error = 0, long reminders = 0);
    // A received reply stored and parsed into a new row as the processing does; its e_Id.
    long AddReply(const std::string& address, const std::string& reply);
    // A reply to the survey with the answers, CR LF line ends, a greeting of blank lines above and a signature.
    static std::string Reply(const CSurveyAnswers& answers, int blankLines = 3);

    // The reply to the request that the record was sent, reply keys and all, with the answers filled in.
    std::string ReplyTo(long id, const CSurveyAnswers& answers, int blankLines = 3);

    // The pane, created and shown at the size.
    CQNPaneDB& OpenPane(int width = 1100, int height = 700);
    void ClosePane();

    // The stored value, read by a record set of its own.
    CVariant Stored(long id, const std::string& column);
    // A cached tally for the report group "Total", and whether it is gone.
    void StoreGroupTally();
    bool GroupTallyCleared();
    // The SQL that the engine runs, on the form's database.
    void Execute(const std::string& sql);

    CTempHome m_home;
    CNotifications m_boxes;
    CQuorinDoc m_document;
    std::unique_ptr<QWidget> m_window;
    CQNPaneDB* m_pane = nullptr;
};
