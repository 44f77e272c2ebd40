#pragma once
// How failures are raised, put into words and shown. Handlers at command, step and operation boundaries catch
// CException, call ReportException, and go on with the failure result. Plain notices go through NotifyUser,
// which shows its box through one replaceable service so that tests can answer it.

#include "platform/core/exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

// The program's own failure, carrying the complete text shown to the user.
class CKSException : public CException
{
public:
    explicit CKSException(std::string message, std::int32_t code = 0)
        : CException(message), m_message(std::move(message)), m_code(code)
    {
    }
    const char* ClassName() const noexcept override { return "CKSException"; }

    std::string m_message;
    // The result code of a failed call behind it; kept for diagnosis, never shown.
    std::int32_t m_code;
};

[[noreturn]] void ThrowKSException(std::string message, std::int32_t code = 0);

// The text of an exception (null: "Unknown NULL error"). With show set, " While " and a non-empty context are
// appended and the text is shown with the exclamation icon.
std::string ReportException(const CException* exception, bool show, std::string_view context = {});
inline std::string ReportException(const CException& exception, bool show, std::string_view context = {})
{
    return ReportException(&exception, show, context);
}

// "Error '<cause>' while working on file '<name>'", or with a name given, the name in place of the file's.
std::string FileExceptionText(const CFileException& exception);
std::string FileExceptionText(const CFileException& exception, std::string_view name);
// Shows FileExceptionText; false, and nothing shown, for a cause of none.
bool ReportFileException(const CFileException& exception);

// Message box types, icons and the buttons that close a box.
enum MessageBoxType : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_HELP = 0x4000,
};
enum MessageBoxResult : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

// Where NotifyUser shows its boxes: the application's message box, or a test's queue of answers.
class CUserNotifier
{
public:
    virtual ~CUserNotifier() = default;
    virtual int Show(const std::string& text, unsigned type, unsigned helpContext) = 0;
};

// Replaces the service; null means none, and NotifyUser then writes "Note: <text>" to standard output.
void SetUserNotifier(CUserNotifier* notifier);
CUserNotifier* GetUserNotifier();

int NotifyUser(const std::string& text, unsigned type = MB_OK, unsigned helpContext = 0);
