#include "foundation/errors.h"

#include "platform/core/format.h"

#include <array>
#include <cstdio>

namespace {

// The most of an unknown exception's own message that the description quotes.
constexpr std::size_t MAX_UNKNOWN_MESSAGE = 1023;

CUserNotifier* g_notifier = nullptr;

std::string FileCauseText(long cause)
{
    static constexpr std::array<const char*, 14> texts = {
        "An unspecified error occurred.",
        "The file could not be located.",
        "All or part of the path is invalid.",
        "The permitted number of open files was exceeded.",
        "The file could not be accessed.",
        "There was an attempt to use an invalid file handle.",
        "The current working directory cannot be removed.",
        "There are no more directory entries.",
        "There was an error trying to set the file pointer.",
        "There was a hardware error.",
        "SHARE.EXE was not loaded, or a shared region was locked.",
        "There was an attempt to lock a region that was already locked.",
        "The disk is full.",
        "Unknown file error %ld",
    };
    if (cause < 1 || cause > 14)
        return {};
    if (cause == CFileException::END_OF_FILE)
        return Sprintf(texts[13], cause);
    return texts[static_cast<std::size_t>(cause - 1)];
}

std::string TextOf(const CException* exception)
{
    if (!exception)
        return "Unknown NULL error";
    if (const auto* dao = dynamic_cast<const CDaoException*>(exception)) {
        if (dao->HasErrorInfo())
            return Sprintf("Couldn't open database--Exception: %s.", dao->m_description);
        return Sprintf("Unable to open database: No extended information is available.  Error (%x).",
                       static_cast<unsigned long>(dao->m_resultCode));
    }
    if (const auto* archive = dynamic_cast<const CArchiveException*>(exception)) {
        std::string text = Sprintf("CArchiveException Exception Code %ld.", static_cast<long>(archive->m_cause));
        // The code alone tells the operator neither the file nor what is wrong with it.
        if (!archive->m_description.empty())
            text += " " + archive->m_description;
        return text;
    }
    if (const auto* dispatch = dynamic_cast<const COleDispatchException*>(exception))
        return Sprintf("COleDispatchException: %s.",
                       dispatch->m_description.empty() ? "No more information available." : dispatch->m_description);
    if (const auto* own = dynamic_cast<const CKSException*>(exception))
        return own->m_message;
    if (const auto* file = dynamic_cast<const CFileException*>(exception); file && !file->m_description.empty())
        return file->m_description;
    std::string message = exception->GetErrorMessage().substr(0, MAX_UNKNOWN_MESSAGE);
    if (message.empty())
        message = "Undetermined Error";
    return Sprintf("Unknown Exception from object '%s' / '%s'", exception->ClassName(), message);
}

} // namespace

void ThrowKSException(std::string message, std::int32_t code)
{
    throw CKSException(std::move(message), code);
}

std::string ReportException(const CException* exception, bool show, std::string_view context)
{
    std::string text = TextOf(exception);
    if (show) {
        if (!context.empty())
            text += " While " + std::string(context);
        NotifyUser(text, MB_ICONEXCLAMATION);
    }
    return text;
}

std::string FileExceptionText(const CFileException& exception)
{
    return FileExceptionText(exception, exception.m_fileName);
}

std::string FileExceptionText(const CFileException& exception, std::string_view name)
{
    return Sprintf("Error '%s' while working on file '%s'", FileCauseText(exception.m_cause), name);
}

bool ReportFileException(const CFileException& exception)
{
    if (exception.m_cause == CFileException::NONE)
        return false;
    NotifyUser(FileExceptionText(exception), MB_ICONEXCLAMATION);
    return true;
}

void SetUserNotifier(CUserNotifier* notifier)
{
    g_notifier = notifier;
}

CUserNotifier* GetUserNotifier()
{
    return g_notifier;
}

int NotifyUser(const std::string& text, unsigned type, unsigned helpContext)
{
    if (!g_notifier) {
        std::printf("Note: %s\n", text.c_str());
        std::fflush(stdout);
        return 0;
    }
    return g_notifier->Show(text, type, helpContext);
}
