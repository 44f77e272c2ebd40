#include "shell/frames/form_mail.h"

#include "engine/document/quorin_doc.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "mail/mail_dialogs.h"
#include "mail/mail_service.h"

#include <memory>

namespace {

constexpr const char* FORM_EXTENSION = ".qnf";

// The name the form travels under: its file's, or its title with the form extension.
std::string AttachmentName(const CQuorinDoc& document)
{
    const std::string& path = document.GetPathName();
    if (!path.empty())
        return path.substr(path.find_last_of('/') + 1);
    std::string name = document.GetTitle();
    if (!name.ends_with(FORM_EXTENSION))
        name += FORM_EXTENSION;
    return name;
}

// A copy of the form as it stands in the window; the document keeps its path and its modified state.
std::optional<std::string> WriteCopy(CQuorinDoc& document)
{
    const std::string copy = MakeTempFileName({}, "qnf");
    const bool modified = document.IsModified();
    const bool written = document.OnSaveDocument(copy);
    document.SetModifiedFlag(modified);
    if (!written)
        return std::nullopt;
    return copy;
}

} // namespace

void SendFormFile(CQuorinDoc& document, QWidget* parent)
{
    CMailDialogs* dialogs = GetMailDialogs();
    if (!dialogs)
        return;
    MailDraft draft{{}, document.GetTitle(), {}, {AttachmentName(document)}};
    if (!dialogs->ConfirmSend(parent, draft))
        return;
    const std::optional<std::string> copy = WriteCopy(document);
    if (!copy)
        return;
    CMailMessage message;
    message.m_recipient = draft.recipient;
    message.m_subject = draft.subject;
    message.m_body = draft.body;
    try {
        // The message owns the copy from here and removes it with itself.
        message.AddAttachmentFile(*copy, draft.attachmentNames.front(), -1);
        std::unique_ptr<CMailService> service = document.CreateMailService();
        CMailSettings& settings = document.m_qnDoc.Settings<CPrefsMail>(PREFS_MAIL).m_mail;
        service->LogOn(parent, settings, true, false, 0);
        if (!service->SendMessage(message, false))
            NotifyUser(GetMapiErrorText(message.m_errorCode), MB_ICONEXCLAMATION);
    } catch (const CException& e) {
        ReportException(e, true);
    }
}
