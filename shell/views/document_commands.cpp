/*
 * Sends or exports the open form by way of the same first steps: the editor's text is stored back
 * into the document, warnings are given, and the initial request is composed with no record.
 * Storing comes first, since all that follows works on the document. Sending then logs on to a
 * mail service and hands over the message, while exporting asks for a path and writes the page
 * there. A failed composition ends either command with a report, and a CException thrown after the
 * storing is reported here and goes no further.
 */
#include "shell/views/document_commands.h"

#include "engine/database/data_set.h"
#include "engine/document/engine_host.h"
#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "mail/mail_message.h"
#include "mail/mail_service.h"
#include "platform/core/format.h"

#include <memory>

namespace {

constexpr const char* SEND_NO_NAME =
    "This document does not have a name, it should be Saved prior to sending this message.";
constexpr const char* EXPORT_NO_NAME = "This document does not have a name, it should be Saved.";
constexpr const char* NOT_LOCKED = "This document should be Locked, you won't be able to process responses until then.";
constexpr const char* COMPOSE_FAILED = "Unable to make the form..";
constexpr const char* SEND_REFUSED = "The form was not sent: %s";
constexpr const char* EXPORT_TITLE = "Select location.";
constexpr const char* EXPORT_FILTER = "HTM Files (*.htm)|*.htm||";

// The warnings about a form that cannot take replies yet; neither stops the command.
void WarnUnready(CQuorinDoc& document, const char* noName)
{
    // Both tests run, so a form that is unsaved and also unlocked gives two notices, one after the
    // other.
    if (document.m_qnDoc.GetFormName().empty())
        NotifyUser(noName, MB_ICONINFORMATION | MB_HELP, COMMAND_IMPORT_TEXT_FILE);
    if (!document.m_qnDoc.m_bLocked)
        NotifyUser(NOT_LOCKED, MB_ICONINFORMATION | MB_HELP, COMMAND_IMPORT_TEXT_FILE);
}

// The form's text lives in the editor while it is open.
void StoreEditor(CQuorinDoc& document)
{
    // A document without a window has no editor to store, and its form is used as it stands.
    if (DocumentWindow* window = document.GetWindow())
        window->StoreEditor();
}

} // namespace

void SendAnonymousForm(CQuorinDoc& document)
{
    StoreEditor(document);
    try {
        WarnUnready(document, SEND_NO_NAME);
        CMailMessage message;
        if (!document.m_qnDoc.ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr)) {
            document.m_qnDoc.ReportError(COMPOSE_FAILED);
            return;
        }
        const std::unique_ptr<CMailService> service = document.CreateMailService();
        CMailSettings& settings = document.m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail;
        DocumentWindow* window = document.GetWindow();
        service->LogOn(window ? window->DialogParent() : nullptr, settings, true, false, 0);
        // The reason for a refusal is read from the message's own error code, so the message must
        // still exist after the send.
        if (!service->SendMessage(message, true))
            document.m_qnDoc.ReportError(Sprintf(SEND_REFUSED, GetMapiErrorText(message.m_errorCode)));
    } catch (const CMailCancelled&) {
        // The operator closed the mail system's dialog: nothing went wrong.
    } catch (const CException& e) {
        ReportException(e, true);
    }
}

void ExportWebForm(CQuorinDoc& document)
{
    StoreEditor(document);
    try {
        WarnUnready(document, EXPORT_NO_NAME);
        // Composing checks the form as a send would; the message itself is not used.
        CMailMessage message;
        if (!document.m_qnDoc.ComposeMessage(nullptr, nullptr, &message, ACTION_INITIAL, false, nullptr)) {
            document.m_qnDoc.ReportError(COMPOSE_FAILED);
            return;
        }
        // Asked only once the form has composed, so the operator picks no place for a form that
        // fails. Cancelling ends the command without a message.
        const std::optional<std::string> path = GetEngineHost().AskSaveFile(EXPORT_TITLE, EXPORT_FILTER, {});
        if (!path)
            return;
        if (const std::optional<std::string> page = document.m_qnDoc.CreateWebForm({}, nullptr))
            WriteTextFile(*path, *page, true);
    } catch (const CException& e) {
        ReportException(e, true);
    }
}
