#pragma once
// What the processing monitor runs with: automatic runs and uploads, which messages are read, whether mail is
// sent and downloaded, and key guessing. Kept by the application and stored in its settings blob.

#include "mail/mail_service.h"
#include "platform/core/archive.h"

#include <cstdint>
#include <string>

// CPollSettings::m_readFlags holds the mail logon's read flags, READ_READ_MESSAGES and READ_UNREAD_MESSAGES.

struct CWindowRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class CPollSettings
{
public:
    CPollSettings() { SetDefaults(); }
    void SetDefaults();
    // A field that an older record lacks keeps its value; a newer schema throws CArchiveException.
    void Serialize(CArchive& archive);

    bool m_bAutoRun;
    bool m_bAutoFtp;
    // Passed to the mail logon: download new mail first.
    bool m_bDownloadMail;
    std::int32_t m_readFlags;
    // Minutes from the end of one automatic cycle to the start of the next.
    std::int32_t m_nInterval;
    bool m_bSendMail;
    // The monitor's last normal rectangle; written when it closes, nothing reads it.
    CWindowRect m_rcWindow;
    bool m_bGuessForm;
    // The percent a guessed form must exceed.
    std::int32_t m_nMatchRate;
    // Stored only.
    std::int32_t m_nReserved1;
    std::int32_t m_nReserved2;
    std::int32_t m_nReserved3;
    std::string m_strReserved;
};
