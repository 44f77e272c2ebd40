/*
 * Builds question forms in code and puts a document into a window and host that record its calls.
 * AddQuestion appends to the form's target list and to both of its texts together, and
 * BuildSevenTypeForm calls it once for each question it wants. The fixture's constructor connects
 * the window before it starts the new document, and SaveAs puts the answer of the file dialog into
 * the host's queue before it asks for the save.
 */
#include "tests/engine/document/document_fixture.h"

#include "platform/database/dao_recordset.h"

#include <gtest/gtest.h>

void AddQuestion(CFormInfo& form, std::int16_t type, const std::string& label,
                 const std::vector<std::string>& responses, const std::optional<std::string>& customName)
{
    auto place = [&form](CQNTarget& target, const std::string& text) {
        target.m_label = text;
        target.m_labelMode = LABEL_MANUAL;
        // Both positions are taken before the texts grow, so they mark the start of this target's
        // own addition. After "#Red\r\n" the next marker lies 6 further on, after "<  >Red\n" the
        // next text position 8.
        target.m_markerPos = static_cast<std::int32_t>(form.m_templateText.size());
        target.m_textPos = static_cast<std::int32_t>(form.m_messageText.size());
        form.m_templateText += "#" + text + "\r\n";
        form.m_messageText += "<  >" + text + "\n";
    };
    auto question = std::make_unique<CQNQuestion>();
    question->m_type = type;
    question->SetLength(30);
    if (customName) {
        question->m_bDefaultName = false;
        question->m_customName = *customName;
    }
    // The label is placed before the move into the list, which leaves question empty.
    place(*question, label);
    form.m_targets.Add(std::move(question));
    for (const std::string& text : responses) {
        auto response = std::make_unique<CQNResponse>();
        place(*response, text);
        form.m_targets.Add(std::move(response));
    }
    form.LinkTargets();
}

void BuildSevenTypeForm(CFormInfo& form)
{
    AddQuestion(form, QTYPE_MULTIPLE_CHOICE, "Colours you like", {"Red", "Blue"});
    AddQuestion(form, QTYPE_SINGLE_CHOICE, "Your age", {"Under 30", "30 to 60", "Over 60"});
    AddQuestion(form, QTYPE_TEXT, "Your town", {"Town"});
    AddQuestion(form, QTYPE_MEMO, "Comments", {"Comment"});
    AddQuestion(form, QTYPE_YESNO, "Again next year?", {"Yes"});
    AddQuestion(form, QTYPE_FLOAT, "Hours a week", {"Hours"});
    AddQuestion(form, QTYPE_CURRENCY, "Budget", {"Amount"});
}

CDocumentFixture::CDocumentFixture() : document(std::make_unique<CQuorinDoc>())
{
    document->SetWindow(&window);
    document->OnNewDocument();
}

std::string CDocumentFixture::SaveAs(const std::string& name)
{
    const std::string path = home / name;
    // Queued before the call, since OnFileSaveAs asks the host for a path while it runs.
    host.m_paths.push_back(path);
    EXPECT_TRUE(document->OnFileSaveAs());
    return path;
}

std::vector<std::string> ColumnNames(CDaoDatabase& database, const std::string& table)
{
    CDaoRecordset rows(&database);
    // The brackets let a table name hold blanks or be a reserved word.
    rows.Open(DAO_OPEN_DYNASET, "SELECT * FROM [" + table + "]");
    std::vector<std::string> names;
    for (int i = 0; i < rows.GetFieldCount(); ++i)
        names.push_back(rows.GetFieldInfo(i).m_strName);
    return names;
}
