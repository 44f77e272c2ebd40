#include "reports/form_report.h"

#include "engine/document/document_window.h"
#include "engine/document/qn_doc.h"
#include "engine/document/quorin_doc.h"
#include "reports/report_generator.h"

namespace {

std::optional<std::vector<long>> Selection(std::span<const long> ids)
{
    if (ids.empty())
        return std::nullopt;
    return std::vector<long>(ids.begin(), ids.end());
}

} // namespace

std::string WriteFormReport(CQNDoc& document, const std::string& path, std::span<const long> groups,
                            std::span<const long> questions)
{
    ReportRequest request;
    request.databasePath = document.GetCompanionPath(PATH_DATABASE);
    request.createDatabase = [&document](const std::string& temporary) { return document.CreateDatabase(temporary); };
    request.reportPath = path;
    request.supportAddress = document.Settings<CPrefsMail>(PREFS_MAIL).m_mail.m_address;
    request.groupIds = Selection(groups);
    request.questionIds = Selection(questions);
    if (CQuorinDoc* owner = document.GetOwner(); owner && owner->GetWindow())
        request.progress = owner->GetWindow()->GetStatusBar();
    GenerateReport(request);
    return {};
}
