// A stranger's mail on its way to the form: the raw message is delivered into the local inbox and received
// through the mail layer into a CMailMessage, its reply key is found, a web answer between two web keys is
// decoded, the reply is parsed against the seven-question form, and it is stored in a row of the form's real
// database as the processing cycle stores it. Whatever the mail, it lands in exactly one row, whole.

#include "engine/database/data_set.h"
#include "engine/processing/parse_info.h"
#include "engine/processing/reply_key.h"
#include "engine/web/web_answer.h"
#include "foundation/serialization.h"
#include "mail/mail_message.h"
#include "mail/mail_service.h"
#include "mail/mail_settings.h"
#include "platform/mail/local_mail.h"
#include "tests/fuzz/fuzz_setting.h"
#include "tests/fuzz/stored_reply.h"

#include <filesystem>
#include <memory>

namespace {

constexpr const char* SERVICE_NAME = "Simple Mapi32";
constexpr double MAX_CONFIDENCE = 100.0;

class CInbox
{
public:
    CInbox() : m_service(CreateMailServiceByName(SERVICE_NAME))
    {
        // The first logon makes the default profile's folders.
        m_service->LogOn(nullptr, m_settings, false, false, READ_READ_MESSAGES);
        m_service->LogOff();
        m_folder = ReadMailProfiles().front().inbox;
    }

    // Delivers the bytes as the only message of the inbox and receives it.
    void Receive(std::string_view bytes, CMailMessage& message)
    {
        WriteBytes(m_folder + "/new/" + std::to_string(++m_delivered) + ".fuzz", bytes);
        m_service->LogOn(nullptr, m_settings, false, false, READ_READ_MESSAGES);
        Require(m_service->ReceiveMessage(message, true), "a delivered message is received");
        m_service->ReleaseMessage(RELEASE_DELETE);
        CMailMessage after;
        Require(!m_service->ReceiveMessage(after, false), "a received message leaves the inbox when deleted");
        m_service->LogOff();
    }

private:
    CMailSettings m_settings;
    std::unique_ptr<CMailService> m_service;
    std::string m_folder;
    long m_delivered = 0;
};

void RequireWithin(long start, long length, std::size_t size, const char* promise)
{
    Require(start >= 0 && length >= 0 && static_cast<std::size_t>(start) + static_cast<std::size_t>(length) <= size,
            promise);
}

// An answer that decodes is stored again as the same image.
void RequireStableWebAnswer(std::string_view between, std::int32_t version)
{
    CWWWForm answer;
    if (!DecodeWebAnswer(between, version, answer) || version != KEYDATA_ARCHIVE)
        return;
    const ByteArray image = SaveObjectToBytes(answer);
    CWWWForm again;
    Require(LoadObjectFromBytes(image, again, false), "a stored web answer loads");
    Require(SaveObjectToBytes(again) == image, "a web answer keeps its fields through storing");
}

void ReceiveAndStore(CQNDoc& form, CInbox& inbox, std::string_view bytes)
{
    CMailMessage message;
    inbox.Receive(bytes, message);
    const std::string& body = message.m_body;

    CQNFormKey key;
    key.Locate(body);
    if (key.m_status == KEYS_GOOD && key.m_bodyLength > 0) {
        RequireWithin(key.m_bodyStart, key.m_bodyLength, body.size(), "the text between the keys lies in the body");
        if (key.m_webFlag != 0)
            RequireStableWebAnswer(std::string_view(body).substr(key.m_bodyStart, key.m_bodyLength), key.m_version);
    }

    CQNParseInfo parsed;
    form.ParseReply(body, parsed);
    Require(parsed.m_confidence >= 0 && parsed.m_confidence <= MAX_CONFIDENCE, "the confidence is a share in percent");
    for (int i = 0; i < parsed.m_fields.GetSize(); ++i) {
        const CQNParsedFieldInfo& field = *parsed.m_fields.GetAt(i);
        RequireWithin(field.m_start, field.m_length, body.size(), "a parsed answer lies in the body");
    }

    form.StoreIncoming(message, key);
    form.CloseQuery();
    RequireStoredOnce(form, body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzSetting& setting = CFuzzSetting::Get();
    CQNDoc& form = setting.FormWithDatabase();
    static CInbox inbox;
    static const std::filesystem::path temporary = setting.Home() / "tmp";
    ResetTable(form);
    ReceiveAndStore(form, inbox, AsText(data, size));
    // The attachments were written to temporary files, which go with the message.
    Require(std::filesystem::is_empty(temporary), "a received message leaves no files behind");
    setting.Forget();
    return 0;
}
