#pragma once
// The "Mail" page: the mail system, chosen from those that can be used on this machine, and the account
// fields. Only the fields that the chosen mail system uses are enabled; its profiles fill the profile list.

#include "shell/settings/prefs_page.h"

#include <string>

class QComboBox;

class CPrefsPageMail : public CPrefsSectionPage<CPrefsMail>
{
public:
    static constexpr int IDD = 153;
    explicit CPrefsPageMail(CPrefsSheetContext& context);

private:
    void OnInitDialog() override;
    void ExchangeSection(CDataExchange& exchange, CPrefsMail& section) override;
    void EnableControls(const CPrefsMail& shown) override;
    // Lists the profiles and keeps the settings mask of the mail system, once for each new name.
    void DescribeMailSystem(const CMailSettings& settings);

    QComboBox* m_mailSystem;
    QComboBox* m_profile;
    QLineEdit* m_password;
    QLineEdit* m_popServer;
    QLineEdit* m_popAccount;
    QLineEdit* m_popPassword;
    QLineEdit* m_smtpServer;
    QLineEdit* m_address;
    // The mail system whose profiles the list holds, and its settings mask.
    std::string m_listedSystem;
    unsigned m_usedSettings = 0;
};
