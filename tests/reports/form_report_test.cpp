/*
 * Writes a form's report as a page twice, first while the form is unlocked and then after OnLock,
 * and searches each page for question texts. The first call passes no selection, the second a list
 * with one question.
 */
#include "reports/form_report.h"

#include "engine/document/qn_doc.h"
#include "foundation/file_utils.h"
#include "tests/engine/document/document_fixture.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

TEST(FormReport, WritesTheReportOfAnOpenFormLockedOrNot)
{
    CDocumentFixture fixture;
    BuildSevenTypeForm(fixture.document->m_qnDoc.m_formInfo);
    fixture.SaveAs("Staff.qnf");
    CQNDoc& form = fixture.document->m_qnDoc;

    const std::string unlocked = fixture.home / "unlocked.htm";
    EXPECT_EQ(WriteFormReport(form, unlocked, {}, {}), "");
    const std::string page = FileText(unlocked);
    for (const char* question : {"Colours you like", "Your age", "Your town", "Budget"})
        EXPECT_NE(page.find(question), std::string::npos) << question;
    EXPECT_FALSE(FileExists(form.GetCompanionPath(PATH_DATABASE))) << "a form never locked keeps no database";

    fixture.document->OnLock();
    ASSERT_TRUE(form.m_bLocked);
    const std::string locked = fixture.home / "locked.htm";
    // With the list left empty above, all four questions looked for appear. With 5 in it, "Again
    // next year?" must appear and "Colours you like" must not.
    const long onlyTheFifth[] = {5};
    EXPECT_EQ(WriteFormReport(form, locked, {}, onlyTheFifth), "");
    const std::string selected = FileText(locked);
    EXPECT_NE(selected.find("Again next year?"), std::string::npos);
    EXPECT_EQ(selected.find("Colours you like"), std::string::npos) << "only the selected question";
}
