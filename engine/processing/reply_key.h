#pragma once
// The reply key that every sent form carries twice, once before and once after the form's text: it names the
// form, the record and the record's state when the message was composed. CQNFormKey finds and reads it in a
// reply. A key is no proof of who sent a reply; it only says which form and row the reply is about.

#include <cstdint>
#include <string>
#include <string_view>

class CQNDoc;
class CQNDataSet;

enum KeyStatus : std::int32_t
{
    KEYS_GOOD = 0,
    KEYS_ONE_GOOD = 1,
    KEYS_BAD = 2,
    KEYS_NONE = 3,
    KEYS_INVALID = 4,
};

// The version field of web-answer keys names the encoding of the answer data between the two copies.
enum KeyDataEncoding : long
{
    KEYDATA_ARCHIVE = 1,
    KEYDATA_HEXPAIRS = 2,
};

// The text that stands directly before each copy of the key in a composed message, on the same line.
inline constexpr std::string_view REPLY_KEY_LEAD = "Please don't remove this...";

// "{####" or, closing, "####}".
std::string GetReplyKeyMarker(bool closing);
// The key body with its check sum, in its markers unless noWrap.
std::string FormatReplyKey(bool noWrap, std::string_view formName, std::int32_t recordId, std::int32_t action,
                           std::int32_t formIncluded, std::int32_t receiveCount, std::int32_t webFlag);
// The key of one record of the form (null: a message that belongs to no record), with web flag 0. A row in edit
// mode whose e_CntRecv or e_WWW is Null gets 0 there. Defined with the message composer.
std::string MakeRecordReplyKey(CQNDoc& document, CQNDataSet* record, std::int32_t formIncluded, bool noWrap);
// The longest form name that the key of every row can carry: a longer one pushes the closing marker out of the
// reader's reach.
std::size_t LongestKeyFormName();
// The low 16 bits of the sum of the bytes, each taken as a signed 8-bit value.
std::uint16_t ReplyKeyCheckSum(std::string_view text);

class CQNFormKey
{
public:
    CQNFormKey() { Reset(); }
    void Reset();
    // Reads the eight fields of a key body (without markers) and checks the sum; a sum of 0 is not checked.
    bool Parse(std::string_view keyBody);
    // Finds the key in a message, looks for the closing copy, and sets the status and the body span. True when the
    // first copy parsed or the closing copy was found.
    bool Locate(std::string_view messageText);
    std::string GetStatusText() const;

    std::int32_t m_version = 0;
    std::int32_t m_formIncluded = 0;
    std::int32_t m_webFlag = 0;
    std::int32_t m_action = 0;
    KeyStatus m_status = KEYS_INVALID;
    // The text between the line of the first copy and the closing copy; a length of 0 or less is an empty body
    // (both copies on one line).
    long m_bodyStart = 0;
    long m_bodyLength = 0;
    std::int32_t m_recordId = 0;
    std::int32_t m_receiveCount = 0;
    std::string m_formName;
};
