/*
 * Declares the pages that CPrefsSheet builds, and the sheet puts the form's page in front only
 * when a document is edited. The sheet calls Activate on a page when it comes up, and
 * UpdateData(true) before it is left or OK closes the sheet; a false answer keeps the operator on
 * that page. Pages built on CPrefsSectionPage each work on one section of the settings, given as
 * the template argument.
 */
#pragma once
// The settings sheet's pages other than the mail page: the form's title (documents only), the web form and
// report, the external program, the initial request, the reminders and the verification.

#include "shell/settings/prefs_page.h"

class CTableComboBox;

// Has no settings section behind it, so it derives from CPrefsPage directly and does its whole
// exchange in DoDataExchange.
class CPrefsPageForm : public CPrefsPage
{
public:
    static constexpr int IDD = 155;
    explicit CPrefsPageForm(CPrefsSheetContext& context);

private:
    void DoDataExchange(CDataExchange& exchange) override;

    QLineEdit* m_formTitle;
};

class CPrefsPageWWW : public CPrefsSectionPage<CPrefsWWW>
{
public:
    static constexpr int IDD = 218;
    explicit CPrefsPageWWW(CPrefsSheetContext& context);

private:
    // The report location is no section field: it is shown and stored whatever "Use Default" says.
    void DoDataExchange(CDataExchange& exchange) override;
    // Takes the section's own fields only; the report location goes through DoDataExchange above.
    void ExchangeSection(CDataExchange& exchange, CPrefsWWW& section) override;
    // The section comes in as const here and in the other pages: this step may set the state of
    // controls, not change settings.
    void EnableControls(const CPrefsWWW& shown) override;
    void OnBrowse();
    void OnClear();

    // Copying a CPrefs leaves the report location out, so EditSettings saves and restores it
    // separately on Cancel.
    QLineEdit* m_reportLocation;
    QCheckBox* m_attachWebForm;
    QLineEdit* m_relayAddress;
    QLineEdit* m_redirectAddress;
};

class CPrefsPageAPI : public CPrefsSectionPage<CPrefsAPI>
{
public:
    static constexpr int IDD = 150;
    explicit CPrefsPageAPI(CPrefsSheetContext& context);

private:
    void ExchangeSection(CDataExchange& exchange, CPrefsAPI& section) override;
    void EnableControls(const CPrefsAPI& shown) override;

    QLineEdit* m_path;
    QLineEdit* m_parameters;
    CTableComboBox* m_runEvery;
};

class CPrefsPageOutgoing : public CPrefsSectionPage<CPrefsOutgoing>
{
public:
    static constexpr int IDD = 148;
    explicit CPrefsPageOutgoing(CPrefsSheetContext& context);

private:
    void ExchangeSection(CDataExchange& exchange, CPrefsOutgoing& section) override;
    void EnableControls(const CPrefsOutgoing& shown) override;

    QLineEdit* m_tabSize;
    QLineEdit* m_width;
    QCheckBox* m_autoWrap;
    QCheckBox* m_fixedFont;
    QCheckBox* m_tabsToSpaces;
    CMessageGroup* m_message;
};

class CPrefsPageReminder : public CPrefsSectionPage<CPrefsReminder>
{
public:
    static constexpr int IDD = 147;
    explicit CPrefsPageReminder(CPrefsSheetContext& context);

private:
    void ExchangeSection(CDataExchange& exchange, CPrefsReminder& section) override;
    void EnableControls(const CPrefsReminder& shown) override;

    QLineEdit* m_maxReminders;
    QCheckBox* m_automatic;
    CTableComboBox* m_frequency;
    CMessageGroup* m_message;
};

class CPrefsPageVerification : public CPrefsSectionPage<CPrefsVerification>
{
public:
    static constexpr int IDD = 151;
    explicit CPrefsPageVerification(CPrefsSheetContext& context);

private:
    void ExchangeSection(CDataExchange& exchange, CPrefsVerification& section) override;
    void EnableControls(const CPrefsVerification& shown) override;

    QCheckBox* m_active;
    QCheckBox* m_noWebVerification;
    CMessageGroup* m_message;
};
