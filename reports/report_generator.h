#pragma once
// Writes the HTML report of a form's database: one page with a table of contents and a section per question
// (a column per report group), a page of answers per text question and group beside it, and the style sheet
// and bar images copied into the report's folder. The page first holds an error notice, so that a run that
// fails leaves that behind. Every failure throws (CKSException, or the database's CDaoException); the
// database is closed and a temporary one deleted whatever happens.

#include "foundation/progress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ReportRequest
{
    // The form's database; when no file stands there (a form never locked), createDatabase makes a complete
    // database for the current form at a temporary path, and the report is written from that.
    std::string databasePath;
    std::function<bool(const std::string& path)> createDatabase;
    std::string reportPath;
    // The operator's own address, which the error notice names for support; may be empty.
    std::string supportAddress;
    // Nothing selects every group (every question); ids are Groups.ID (Questions.ID).
    std::optional<std::vector<long>> groupIds;
    std::optional<std::vector<long>> questionIds;
    // Where the style sheet and images are taken from; empty: the program's own "WebElements" folder.
    std::string webElementsFolder;
    Progress* progress = nullptr;
};

void GenerateReport(const ReportRequest& request);

// The "WebElements" folder beside the running program (or, installed, in its data folder), ending with '/'.
std::string ProgramWebElementsFolder();
