#pragma once
// The settings sheet: edits one CPrefs in place, either a document's own settings ("Document Settings") or the
// application defaults themselves ("Application Default Settings"), a page for each section. A document's sheet
// begins with the form's page, so a page index means different pages in the two kinds of sheet; each CPrefs keeps
// the index of its own last page.

#include "engine/document/prefs.h"
#include "platform/desktop/message_box.h"
#include "shell/settings/prefs_page.h"

#include <QDialog>

#include <vector>

class CMailSystems;
class QTabWidget;

// What the program around the sheet lends it.
struct CSettingsSheetServices
{
    // The mail systems that the mail page offers; null: the program's mail transports.
    CMailSystems* mailSystems = nullptr;
    // Called with the active page's help context.
    HelpCallback help;
    // Null: the save-file dialog "Select location." for HTM files.
    ReportLocationChooser chooseReportLocation;
};

class CPrefsSheet : public QDialog
{
public:
    // A start page outside the sheet opens it on its first page.
    CPrefsSheet(CPrefsSheetContext& context, int startPage, HelpCallback help, QWidget* parent = nullptr);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPrefsPage* Page(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }
    int ActivePageIndex() const { return m_current; }

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddPage(CPrefsPage* page);
    // A page is left only when what it holds can be stored.
    void OnPageChanging(int index);
    void ShowPageHelp();
    void OnOk();
    void OnHelp();

    std::vector<CPrefsPage*> m_pages;
    QTabWidget* m_tabs;
    HelpCallback m_help;
    int m_current = 0;
    bool m_bShown = false;
};

// Opens the sheet modally on the page (-1: the settings' last page). The settings are the document's own, or the
// defaults object itself when the defaults are edited; a document's pages show the defaults object's sections
// where its sections use them. OK keeps every change and the active page as the last page, and answers true.
// Cancel puts the settings back as they were, the report location included. The caller marks the documents
// changed and updates their views after OK.
bool EditSettings(CPrefs& edited, CPrefs& defaults, int page, QWidget* parent = nullptr,
                  const CSettingsSheetServices& services = {});
