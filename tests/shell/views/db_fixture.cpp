/*
 * Builds a four-question survey in memory, saves it with its database under the temporary home,
 * and then gives tests rows, reply texts and a shown pane on that one document. The constructor
 * does the setup in a fixed order, and the other methods rely on the database it leaves open. The
 * row methods open record sets of their own on it, so they read what is stored and not what a pane
 * holds. The survey's wording stands both in BuildSurvey and in Reply, and the two must be changed
 * together.
 */
#include "tests/shell/views/db_fixture.h"

#include "engine/database/data_set.h"
#include "engine/processing/reply_key.h"
#include "mail/mail_message.h"
#include "shell/views/qn_pane_db.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr std::int16_t ANSWER_LENGTH = 40;

// Appends the same characters to both texts, so they grow in step and the positions AddQuestion
// takes from their sizes stay comparable.
void AddText(CFormInfo& form, const std::string& text)
{
    form.m_messageText += text;
    form.m_templateText += text;
}

// Appends a bracketed answer field and registers two targets for it. The question's positions are
// taken before the opening delimiter is added and the response's after it. With ten characters of
// text and a one-character delimiter, the question stands at 10 and the response at 11.
void AddQuestion(CFormInfo& form, QuestionType type, const std::string& label)
{
    auto question = std::make_unique<CQNQuestion>();
    question->m_type = type;
    question->m_delimiter = DELIM_BRACKET;
    question->SetLength(ANSWER_LENGTH);
    question->m_label = label;
    question->m_labelMode = LABEL_MANUAL;
    question->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    question->m_markerPos = static_cast<std::int32_t>(form.m_templateText.size());
    // Taken before the move, which leaves the unique_ptr empty; the delimiters are still asked of
    // the question afterwards.
    CQNQuestion* owner = question.get();
    form.m_targets.Add(std::move(question));
    AddText(form, std::string(owner->OpeningDelimiter()));
    auto response = std::make_unique<CQNResponse>();
    response->m_label = label;
    response->m_labelMode = LABEL_MANUAL;
    response->m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
    response->m_markerPos = static_cast<std::int32_t>(form.m_templateText.size());
    form.m_targets.Add(std::move(response));
    AddText(form, std::string(owner->ClosingDelimiter()));
}

void BuildSurvey(CFormInfo& form)
{
    AddText(form, "Staff survey of the spring season\n\nPlease answer the questions below and send this "
                  "message back to us.\n\nYour name: ");
    AddQuestion(form, QTYPE_TEXT, "Your name");
    AddText(form, "\nYour town: ");
    AddQuestion(form, QTYPE_TEXT, "Your town");
    AddText(form, "\nWould you come again next year? ");
    AddQuestion(form, QTYPE_YESNO, "Again next year");
    AddText(form, "\nHow many hours a week do you work? ");
    AddQuestion(form, QTYPE_FLOAT, "Hours a week");
    AddText(form, "\n\nThank you for your time.\n");
    // Comes after the last AddQuestion, when the list holds all eight targets, a question and a
    // response for each field.
    form.LinkTargets();
}

// Puts a CR before each LF that lacks one, so text that already has CR LF ends passes through
// unchanged: "a\nb\r\n" gives "a\r\nb\r\n". The empty test keeps back() from being called on an
// empty string when the text starts with LF.
std::string WithCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n' && (result.empty() || result.back() != '\r'))
            result += '\r';
        result += c;
    }
    return result;
}

} // namespace

// EXPECT is used because ASSERT returns from its function and can't stand in a constructor; a
// failed step is reported and the rest still runs. The path is set before the companion path is
// asked for.
CDataPaneFixture::CDataPaneFixture()
{
    BuildSurvey(m_document.m_qnDoc.m_formInfo);
    const std::string path = m_home / "Survey.qnf";
    m_document.SetPathName(path);
    EXPECT_TRUE(m_document.OnSaveDocument(path));
    EXPECT_TRUE(m_document.m_qnDoc.CreateDatabase(m_document.m_qnDoc.GetCompanionPath(PATH_DATABASE)));
    m_document.m_qnDoc.m_bLocked = true;
    m_document.m_qnDoc.OpenDatabase(m_document.m_qnDoc.GetCompanionPath(PATH_DATABASE));
}

// The pane was built on m_document, so its window goes before the members are destroyed.
CDataPaneFixture::~CDataPaneFixture()
{
    ClosePane();
}

long CDataPaneFixture::AddRecipient(const std::string& address, long action, long error, long reminders)
{
    CQNDataSet rows(&m_document.m_qnDoc.m_database);
    EXPECT_TRUE(m_document.m_qnDoc.OpenQuery(&rows, QUERY_APPEND));
    rows.AddNew();
    rows.m_e_Addr = address;
    rows.m_e_Action = action;
    rows.m_e_ErrNo = error;
    rows.m_e_CntRem = reminders;
    rows.Update();
    // The id is read from the last row, so this relies on the new row coming last in the set.
    rows.MoveLast();
    return rows.m_e_Id;
}

long CDataPaneFixture::AddReply(const std::string& address, const std::string& reply)
{
    CMailMessage message;
    message.m_body = reply;
    message.m_sender = address;
    message.m_subject = "RE: Staff survey";
    message.m_date = CDateTime::Now();
    CQNFormKey key;
    key.Locate(reply);
    // Both values are copied before StoreIncoming is handed the key. A keyed reply names its own
    // record and that id is returned; without a good key the last row is taken as the new one, and
    // its address is checked.
    const bool keyed = key.m_status == KEYS_GOOD;
    const long recordId = key.m_recordId;
    m_document.m_qnDoc.StoreIncoming(message, key);
    if (keyed)
        return recordId;
    CQNDataSet rows(&m_document.m_qnDoc.m_database);
    EXPECT_TRUE(m_document.m_qnDoc.OpenQuery(&rows, QUERY_ALL));
    rows.MoveLast();
    EXPECT_EQ(rows.m_e_Addr, address);
    return rows.m_e_Id;
}

std::string CDataPaneFixture::ReplyTo(long id, const CSurveyAnswers& answers, int blankLines)
{
    CQNDataSet rows(&m_document.m_qnDoc.m_database);
    EXPECT_TRUE(m_document.m_qnDoc.OpenQuery(&rows, QUERY_ALL));
    rows.m_strFilter = "e_Id=" + std::to_string(id);
    rows.Requery();
    CMailMessage request;
    // The web form may be missing from it (no reply address is set here); the text is whole.
    m_document.m_qnDoc.ComposeMessage(&rows, nullptr, &request, 2001, false, nullptr);
    std::string body = request.m_body;
    std::size_t at = 0;
    for (const std::string* answer : {&answers.name, &answers.town, &answers.again, &answers.hours}) {
        // Each answer goes between its brackets, in place of the blanks that stand there.
        at = body.find("[ ", at);
        // A failed search carries npos on into close, so one check covers a missing opening and a
        // missing closing bracket.
        const std::size_t close = at == std::string::npos ? at : body.find(']', at);
        EXPECT_NE(close, std::string::npos);
        // Going on with npos would wreck the body: with both values npos, at + 1 wraps to 0 and
        // the answer would replace the whole text.
        if (close == std::string::npos)
            break;
        body.replace(at + 1, close - at - 1, *answer);
        // Steps past the closing bracket, so the next search starts after this answer. "[    ]" at
        // 0 filled with "Yes" becomes "[Yes]", and 0 + 3 + 2 = 5 is the place just behind it.
        at += answer->size() + 2;
    }
    std::string reply = "Hello,\r\n";
    for (int i = 0; i < blankLines; ++i)
        reply += "\r\n";
    return reply + WithCrLf(body) + "\r\nBest wishes\r\n";
}

void CDataPaneFixture::StoreGroupTally()
{
    CDaoRecordset groups(&m_document.m_qnDoc.m_database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    groups.Edit();
    // The bytes serve as a value that is not null; GroupTallyCleared tests the first row of the
    // same query for null.
    groups.SetFieldValue("Tally", CVariant(ByteArray{1, 2, 3}));
    groups.Update();
}

bool CDataPaneFixture::GroupTallyCleared()
{
    CDaoRecordset groups(&m_document.m_qnDoc.m_database);
    groups.Open(DAO_OPEN_DYNASET, "SELECT * FROM Groups");
    return groups.GetFieldValue("Tally").IsNull();
}

std::string CDataPaneFixture::Reply(const CSurveyAnswers& answers, int blankLines)
{
    std::string reply = "Hello,\r\n";
    for (int i = 0; i < blankLines; ++i)
        reply += "\r\n";
    reply += "here are my answers.\r\n\r\n";
    reply += WithCrLf("Staff survey of the spring season\n\nPlease answer the questions below and send this "
                      "message back to us.\n\nYour name: [" +
                      answers.name + "]\nYour town: [" + answers.town + "]\nWould you come again next year? [" +
                      answers.again + "]\nHow many hours a week do you work? [" + answers.hours +
                      "]\n\nThank you for your time.\n");
    reply += "\r\nBest wishes\r\n";
    return reply;
}

CQNPaneDB& CDataPaneFixture::OpenPane(int width, int height)
{
    ClosePane();
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto pane = std::make_unique<CQNPaneDB>(m_document, PANE_DATA, m_window.get());
    EXPECT_TRUE(pane->Create());
    // The window is the pane's Qt parent and deletes it, so m_pane is a plain pointer that owns
    // nothing.
    m_pane = pane.release();
    layout->addWidget(m_pane);
    m_window->resize(width, height);
    m_window->show();
    // Lets the pending show and layout events run, so callers can use cell positions straight
    // away.
    QApplication::processEvents();
    return *m_pane;
}

void CDataPaneFixture::ClosePane()
{
    m_window.reset();
    m_pane = nullptr;
}

CVariant CDataPaneFixture::Stored(long id, const std::string& column)
{
    CQNDataSet rows(&m_document.m_qnDoc.m_database);
    EXPECT_TRUE(m_document.m_qnDoc.OpenQuery(&rows, QUERY_ALL));
    rows.m_strFilter = "e_Id=" + std::to_string(id);
    rows.Requery();
    // A missing row gives null just as an empty column does; asking for e_Id is how tests tell
    // that a record is gone.
    if (rows.IsEOF())
        return CVariant::MakeNull();
    return rows.GetFieldValue(column);
}

void CDataPaneFixture::Execute(const std::string& sql)
{
    m_document.m_qnDoc.m_database.Execute(sql);
}
