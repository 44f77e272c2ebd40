// A web answer as anyone can post one to the relay, or mail one past it: the first byte chooses the encoding
// (odd: the archive image of the posted fields, uuencoded; even: NUL-separated names and values as hexadecimal
// pairs) and the rest is the data, which goes between two web keys of the standing row. The answer is stored
// as the processing cycle stores it: its values land in that row, each fitting its column, whatever they are,
// and no row's bookkeeping or recipient is what the answer says.

#include "engine/database/data_set.h"
#include "engine/document/qn_doc.h"
#include "engine/processing/reply_key.h"
#include "foundation/uuencode.h"
#include "foundation/variant_text.h"
#include "mail/mail_message.h"
#include "platform/core/format.h"
#include "tests/fuzz/fuzz_setting.h"
#include "tests/fuzz/stored_reply.h"

namespace {

constexpr const char* FORM_NAME = "FUZZ";
constexpr std::int32_t WEB_FLAG = 1;
// Bytes that are no archive of posted fields.
constexpr std::uint8_t NO_ARCHIVE[] = {0xFF, 0x00, 0x7F};

std::string Hex(std::string_view bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += Sprintf("%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
        // Relays break long runs of pairs into lines.
        if (i % 32 == 31)
            text += "\r\n";
    }
    return text + "\r\n";
}

// A key of the given data version, written as FormatReplyKey writes the first.
std::string WebKey(std::int32_t version)
{
    std::string body = Sprintf("%d.%s.%d.0.0.0.%d", static_cast<int>(version), FORM_NAME,
                               static_cast<int>(STANDING_ROW_ID), static_cast<int>(WEB_FLAG));
    body += Sprintf(".%u", static_cast<unsigned>(ReplyKeyCheckSum(body)));
    return GetReplyKeyMarker(false) + body + GetReplyKeyMarker(true);
}

// What no answer may write: every fixed column but the respondent's own (e_Message holds the answer itself),
// and the recipient of a row that has one.
constexpr const char* GUARDED_COLUMNS[] = {
    "e_Id", "e_Action", "e_ErrNo",     "e_ActionDone", "e_DataGood", "e_Preview", "e_WWW",  "e_New",  "e_RspWdMatch",
    "e_Dt", "e_CntRem", "e_CntVerify", "e_CntRecv",    "e_CntSent",  "e_Datamap", "e_Addr", "e_Name",
};

std::vector<std::string> GuardedValues(CQNDoc& form)
{
    CDataSet rows(&form.m_database);
    rows.Open(DAO_OPEN_DYNASET, "Data");
    std::vector<std::string> values;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        for (const char* column : GUARDED_COLUMNS)
            values.push_back(column + ("=" + VariantToDisplayText(rows.GetFieldValue(column))));
    }
    return values;
}

// Stores the answer in the standing row of a fresh table; returns the stored body.
std::string Store(CQNDoc& form, std::int32_t version, const std::string& encoded)
{
    ResetTable(form);
    const std::string key = WebKey(version);
    CMailMessage message;
    message.m_body = key + "\r\n" + encoded + key + "\r\n";
    message.m_sender = "relay@example.org";
    message.m_subject = "Web answer";
    CQNFormKey found;
    found.Locate(message.m_body);
    Require(found.m_status == KEYS_GOOD && found.m_webFlag == WEB_FLAG && found.m_recordId == STANDING_ROW_ID,
            "the web keys are read back");
    form.StoreIncoming(message, found);
    form.CloseQuery();
    return message.m_body;
}

std::vector<std::string> GuardedAfter(CQNDoc& form, std::int32_t version, const std::string& encoded)
{
    Store(form, version, encoded);
    return GuardedValues(form);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CFuzzSetting& setting = CFuzzSetting::Get();
    CQNDoc& form = setting.FormWithDatabase();
    // The guarded columns after an answer that was read and after one that could not be decoded, which books
    // the row's parsing error: every answer leaves one of the two.
    static const std::vector<std::string> read =
        GuardedAfter(form, KEYDATA_HEXPAIRS, Hex(std::string("NOCOLUMN\0x\0", 11)));
    static const std::vector<std::string> unread =
        GuardedAfter(form, KEYDATA_ARCHIVE, UuEncode(std::span<const std::uint8_t>(NO_ARCHIVE)));

    const std::int32_t version = data[0] % 2 == 1 ? KEYDATA_ARCHIVE : KEYDATA_HEXPAIRS;
    const std::string_view payload = AsText(data + 1, size - 1);
    const std::string encoded =
        version == KEYDATA_ARCHIVE ? UuEncode(std::span<const std::uint8_t>(data + 1, size - 1)) : Hex(payload);
    const std::string body = Store(form, version, encoded);
    RequireStoredOnce(form, body);
    const std::vector<std::string> guarded = GuardedValues(form);
    Require(guarded == read || guarded == unread, "no answer writes a row's bookkeeping or recipient");
    setting.Forget();
    return 0;
}
