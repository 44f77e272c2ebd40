/*
 * Checks the words that exceptions are turned into and when the user gets to see them.
 * ReportException returns the text and, if told to show it, also raises a box with the current
 * activity added; ReportFileException returns whether there was a failure to report.
 * CNotifications collects the boxes while it is alive, and the last test, which has none, shows
 * NotifyUser falling back to standard output.
 */
#include "foundation/errors.h"

#include "tests/support/notifications.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Stands for a class ReportException has no wording for. The general text is then made of
// ClassName and the exception's words, or "Undetermined Error" if those are empty.
class CStrange : public CException
{
public:
    explicit CStrange(std::string words) : CException(std::move(words)) {}
    const char* ClassName() const noexcept override { return "CStrange"; }
};

} // namespace

TEST(ErrorReports, PutEachKindIntoItsWords)
{
    // Pointers let one row be null and let each exception keep its own class. A DAO exception
    // without a description is reported by its code in lower-case hex, 0x80040E14 becoming
    // "80040e14".
    const struct
    {
        const CException* exception;
        const char* text;
    } cases[] = {
        {nullptr, "Unknown NULL error"},
        {new CDaoException(3265, "Item not found in this collection."),
         "Couldn't open database--Exception: Item not found in this collection.."},
        {new CDaoException(0, "", 0x80040E14),
         "Unable to open database: No extended information is available.  Error (80040e14)."},
        {new CArchiveException(CArchiveException::BAD_SCHEMA), "CArchiveException Exception Code 7."},
        {new COleDispatchException(""), "COleDispatchException: No more information available.."},
        {new COleDispatchException("Bad call"), "COleDispatchException: Bad call."},
        {new CKSException("Can't open database."), "Can't open database."},
        {new CStrange("odd"), "Unknown Exception from object 'CStrange' / 'odd'"},
        {new CStrange(""), "Unknown Exception from object 'CStrange' / 'Undetermined Error'"},
    };
    for (const auto& c : cases) {
        // Nothing is shown here, so the activity "ignored" must not turn up in any text.
        EXPECT_EQ(ReportException(c.exception, false, "ignored"), c.text);
        delete c.exception;
    }
}

TEST(ErrorReports, ShowTheActivityOnlyWhenShown)
{
    CNotifications boxes;
    const CKSException failure("M");
    EXPECT_EQ(ReportException(failure, false, "C"), "M");
    EXPECT_TRUE(boxes.m_boxes.empty());
    // "M", " While " and "C" make up the text. An empty activity adds nothing, not even the "
    // While ".
    EXPECT_EQ(ReportException(failure, true, "C"), "M While C");
    EXPECT_EQ(ReportException(failure, true, ""), "M");
    ASSERT_EQ(boxes.m_boxes.size(), 2u);
    EXPECT_EQ(boxes.m_boxes[0].text, "M While C");
    EXPECT_EQ(boxes.m_boxes[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.m_boxes[0].helpContext, 0u);
}

TEST(ErrorReports, FileExceptionsNameTheirCauseAndFile)
{
    CNotifications boxes;
    // Cause NONE means nothing went wrong: the result is false and no box appears.
    EXPECT_FALSE(ReportFileException(CFileException(CFileException::NONE, "a.txt")));
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_TRUE(ReportFileException(CFileException(CFileException::END_OF_FILE, "a.txt")));
    EXPECT_TRUE(ReportFileException(CFileException(CFileException::DISK_FULL, "b.txt")));
    ASSERT_EQ(boxes.m_boxes.size(), 2u);
    // END_OF_FILE has no sentence of its own here and is given by its number, while DISK_FULL has
    // one.
    EXPECT_EQ(boxes.m_boxes[0].text, "Error 'Unknown file error 14' while working on file 'a.txt'");
    EXPECT_EQ(boxes.m_boxes[1].text, "Error 'The disk is full.' while working on file 'b.txt'");
}

TEST(ErrorReports, AFileExceptionSaysWhichFileAndWhatWentWrong)
{
    // ReportException treats a file exception as an unknown kind, so file and reason must come
    // from the exception's own words. EXDEV has no wording and gives the unspecified error; the
    // last row passes no errno, and its cause alone is enough.
    const struct
    {
        CFileException exception;
        const char* text;
    } cases[] = {
        {CFileException(CFileException::CauseFromErrno(ENOENT), "/forms/Staff.qnf", ENOENT),
         "Unknown Exception from object 'CFileException' / '/forms/Staff.qnf: no such file or folder'"},
        {CFileException(CFileException::CauseFromErrno(EACCES), "/forms/Staff.qnf", EACCES),
         "Unknown Exception from object 'CFileException' / '/forms/Staff.qnf: permission denied'"},
        {CFileException(CFileException::CauseFromErrno(ENOSPC), "/forms/Staff.qnf", ENOSPC),
         "Unknown Exception from object 'CFileException' / '/forms/Staff.qnf: the disk is full'"},
        {CFileException(CFileException::CauseFromErrno(EROFS), "/forms/Staff.qnf", EROFS),
         "Unknown Exception from object 'CFileException' / '/forms/Staff.qnf: the file system is read-only'"},
        {CFileException(CFileException::CauseFromErrno(EXDEV), "/forms/Staff.qnf", EXDEV),
         "Unknown Exception from object 'CFileException' / '/forms/Staff.qnf: an unspecified error occurred'"},
        {CFileException(CFileException::HARD_IO, "/home/ann/.config/quorin/secret.key"),
         "Unknown Exception from object 'CFileException' / '/home/ann/.config/quorin/secret.key: input/output "
         "error'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportException(c.exception, false), c.text);
}

TEST(ErrorReports, WithoutAServiceNoticesGoToStandardOutput)
{
    // Capturing must start before the call. The text gets "Note: " in front and a line end behind,
    // and the result is 0.
    testing::internal::CaptureStdout();
    EXPECT_EQ(NotifyUser("nothing to show it on", MB_ICONSTOP), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Note: nothing to show it on\n");
}
