/*
 * Turns a form's database into one HTML page. GenerateReport checks the target path, writes an
 * error page there, opens the given or a temporary database, and loads questions and groups into a
 * run. TableOfContents then walks the questions once, returning the contents table and collecting
 * the sections through its out parameter. The finished page replaces the error page, and the web
 * elements are copied last. Clean-up rests on destructors, so the order in which the local objects
 * are declared matters.
 */
#include "reports/report_generator.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/html_table.h"
#include "platform/core/ascii_case.h"
#include "reports/report_format.h"
#include "reports/report_groups.h"
#include "reports/report_run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* WEB_ELEMENTS = "WebElements";

std::string ErrorPage(const std::string& address)
{
    return "<html><head><title></title></head><body><p align=\"center\"><strong><font face=\"Arial\" "
           "color=\"#FF0000\">Error creating report. Contact </font><font face=\"Arial\" color=\"#FF0000\"><a href=\"" +
           address + "\">" + address + "</a>&nbsp; for support.</font></strong></p></body></html>";
}

// Deletes the temporary database of a form never locked, however the run ends.
class CTemporaryDatabase
{
public:
    // An empty path means that the form's own database was used, so there is nothing to delete.
    ~CTemporaryDatabase()
    {
        if (!m_path.empty())
            RemoveFile(m_path, false);
    }
    std::string m_path;
};

// Closes the report's database before the temporary file goes.
class CClosingRun : public CReportRun
{
public:
    // Runs before the members of the base class are destroyed, so the database still exists when
    // it is closed.
    ~CClosingRun() { database.Close(); }
};

// The location comes with the form file, from whoever sent it: a report replaces only a web page, never a hidden
// file or any other.
bool IsReportFileName(const std::string& path)
{
    std::string_view name = path;
    // For "/srv/web/index.HTM" this leaves "index.HTM"; a path ending in '/' leaves an empty name,
    // which is refused below.
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (name.empty() || name.front() == '.')
        return false;
    // The last dot decides: "a.html.txt" has the extension "txt" and is refused, and a name
    // without a dot has none.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    return EqualIgnoringCase(extension, "htm") || EqualIgnoringCase(extension, "html");
}

// No list selects everything, while an empty list selects nothing.
bool IsSelected(const std::optional<std::vector<long>>& ids, long id)
{
    return !ids || std::find(ids->begin(), ids->end(), id) != ids->end();
}

// Each selected question gets a row here and a section in the same pass, so both come in the same
// order. The row links to "#" plus the question's name, so the section has to carry that name as
// its anchor.
std::string TableOfContents(CReportRun& run, const ReportRequest& request, std::string& sections)
{
    const std::string header = FormatHtmlColor(REPORT_COLOR_HEADER);
    CHtmlTable contents;
    contents.AddCell(InReportFont("<b>Hot Links</b>"), "align=center BGCOLOR=" + header + " class=\"TOCHeaderC1\"");
    contents.AddCell(InReportFont("<b>Description</b>"), "align=center BGCOLOR=" + header + " class=\"TOCHeaderC2\"");
    contents.NewRow();
    if (request.progress)
        request.progress->PushStatus(request.reportPath, PANE_MESSAGE | PANE_PROGRESS, run.questions.GetSize());
    // GetAt gives null past the last question, which ends the loop.
    for (int i = 0; const CHTMLRepQuestion* question = run.questions.GetAt(i); ++i) {
        if (request.progress)
            request.progress->SetPos(i);
        // Skipped only after the progress has moved, because its range counts the unselected
        // questions too.
        if (!IsSelected(request.questionIds, question->GetId()))
            continue;
        const std::string& name = question->GetName();
        contents.AddCell("<A HREF=\"#" + name + "\"><strong>" + InReportFont(name) + "</strong></A>",
                         "BGCOLOR=" + header + " align=\"center\" class=\"TOCVarC1\"");
        contents.AddCell(InReportFont(question->GetText() + "&nbsp"),
                         "BGCOLOR=" + FormatHtmlColor(REPORT_COLOR_VALUE) + " class=\"TOCVarC2\"");
        contents.NewRow();
        std::string section;
        question->WriteSection(run, request.reportPath, section);
        sections += "<br><br>" + section;
    }
    if (request.progress)
        request.progress->PopStatus();
    return contents.GetHtml("BORDER = 0 CELLSPACING = 2 CELLPADDING=2 width=\"95%\" class=\"TOCTable\"");
}

// A file already in the report's folder is the operator's and stays; so does a link, which is not followed.
void CopyWebElements(const std::string& sourceFolder, const std::string& reportPath)
{
    // With the error code, a folder that is missing or can't be opened does not throw; the report
    // then stands without its style sheet and images.
    std::error_code error;
    std::filesystem::directory_iterator entries(sourceFolder, error);
    if (error)
        return;
    const std::string targetFolder = GetFolderPart(reportPath);
    for (const auto& entry : entries) {
        if (!entry.is_regular_file(error))
            continue;
        // The bare file name puts each file directly beside the report; subfolders are passed over
        // by the test above.
        const std::string name = entry.path().filename().string();
        const std::string target = targetFolder + name;
        if (!FileExists(target))
            CopyToNewFile(entry.path().string(), target);
    }
}

} // namespace

std::string ProgramWebElementsFolder()
{
    std::error_code error;
    // On Linux this link points to the running program's file. When it can't be read, the folder
    // is taken relative to the current directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::string(WEB_ELEMENTS) + "/";
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path beside = folder / WEB_ELEMENTS;
    if (std::filesystem::is_directory(beside, error))
        return beside.string() + "/";
    // For a program in /opt/app/bin without the folder beside it, this gives a path under
    // /opt/app/share. Whether that folder exists is not checked here.
    return (folder.parent_path() / "share" / "quorin" / WEB_ELEMENTS).string() + "/";
}

void GenerateReport(const ReportRequest& request)
{
    if (!IsReportFileName(request.reportPath))
        ThrowKSException("The Local Report Location '" + request.reportPath +
                         "' must name a file ending in .htm or .html.  Check WEB settings.");
    // Has to come before the first write, which would otherwise already meet the link or special
    // file.
    if (IsLinkOrSpecialFile(request.reportPath))
        ThrowKSException("The Local Report Location '" + request.reportPath +
                         "' is a link or not a plain file, which a report does not write through.  Check WEB "
                         "settings.");
    // Besides leaving a notice behind if the run fails later, this finds an unwritable path before
    // the database work starts.
    if (!WriteTextFileNoFollow(request.reportPath, ErrorPage(request.supportAddress), false))
        ThrowKSException("Invalid report path '" + request.reportPath + "'.  Check WEB settings.");

    CTemporaryDatabase temporary;
    std::string databasePath = request.databasePath;
    if (!FileExists(databasePath)) {
        // The path is recorded before the database is made, so that a partly written file is
        // deleted too when createDatabase fails.
        temporary.m_path = MakeTempFileName({}, "mdb");
        if (!request.createDatabase || !request.createDatabase(temporary.m_path))
            ThrowKSException("Can't create temporary DB '" + temporary.m_path + "'.");
        databasePath = temporary.m_path;
    }

    // Declared after the temporary file's owner and therefore destroyed first: the database is
    // closed before its file is removed. Swapping the two would delete a file that is still open.
    CClosingRun run;
    run.database.Open(databasePath);
    // Questions come first, because loading a group may tally it, and that walks the loaded
    // questions.
    LoadReportQuestions(run);
    LoadReportGroups(run, request.groupIds);

    std::string sections;
    // Fills sections as well, so it must run before the page is put together.
    const std::string contents = TableOfContents(run, request, sections);
    std::string page = FormatReportHead("Quorin Web Report");
    for (int i = 0; i < 5; ++i)
        page += REPORT_CRLF;
    page += "<h2 class=\"TOCTitle\">" + InReportFont("Table Of Contents:") + "</h2>";
    page += contents;
    page += sections;
    page += std::string("</body></html>") + REPORT_CRLF;
    if (!WriteTextFileNoFollow(request.reportPath, page, true))
        ThrowKSException("Can't write web report to '" + request.reportPath + "'.");

    // Reached only once the page is written, so a failed run copies nothing.
    CopyWebElements(request.webElementsFolder.empty() ? ProgramWebElementsFolder() : request.webElementsFolder,
                    request.reportPath);
}
