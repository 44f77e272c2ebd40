#pragma once
// What the FTP session publishes and where: kept by the application with its other settings and handed to the
// session, which writes the operator's edits and the time of the last finished upload back into it.

#include "platform/core/date_time.h"

#include <string>

struct CFtpSettings
{
    // The folder whose files are uploaded, in the system's own bytes; ends with '/' when chosen by browsing.
    std::string m_ftpLocalPath;
    // host, host:port, or an ftps:// URL.
    std::string m_ftpHost;
    std::string m_ftpUser;
    std::string m_ftpPassword;
    // Put unchanged in front of each file name, so it ends with "/".
    std::string m_ftpDirectory;
    // The end of the last session that uploaded every file; invalid until the first.
    CDateTime m_lastFtpUpload = CDateTime::Invalid();
};
