#pragma once
// A web-form answer as the relay mails it back between two reply keys: the posted fields, each with a type,
// a name and a value. The relay fills it from the request; the engine reads it back from the mail.

#include "foundation/ks_array.h"
#include "platform/core/archive.h"

#include <cstdint>
#include <string>
#include <string_view>

// Where a field came from.
enum WebFieldType : std::int32_t
{
    WEB_FIELD_OTHER = 0,
    WEB_FIELD_POSTED = 1,
};

class CWWWResponse : public CObject
{
    QN_DECLARE_SERIAL(CWWWResponse)
public:
    CWWWResponse() = default;
    CWWWResponse(std::int32_t type, std::string name, std::string value)
        : m_type(type), m_name(std::move(name)), m_value(std::move(value))
    {
    }
    void Serialize(CArchive& archive) override;

    std::int32_t m_type = WEB_FIELD_POSTED;
    // Trimmed and in upper case.
    std::string m_name;
    std::string m_value;
};

class CWWWForm : public CObject
{
    QN_DECLARE_SERIAL(CWWWForm)
public:
    CWWWForm();
    void Serialize(CArchive& archive) override;

    CWWWResponse* GetResponse(int index) const { return m_responses.GetAt(index); }
    void RemoveAllResponses() { m_responses.SetSize(0); }
    // The value of the field of that exact name, or null.
    const std::string* FindValue(std::string_view name) const;

    // Reads a CGI request: the posted body and the query string, as posted fields. The server's other environment
    // is not kept, so that nothing of the server travels in the mail. The form name and the wait come from the
    // fields "QN:FORM" and "QN:WAIT".
    void ReadCgiInput(std::string_view postedBody, std::string_view queryString);

    // Seconds a relay waits for an answer (0 to 900).
    std::int32_t m_wait = 0;
    std::string m_directory;
    std::string m_formName;
    CKSArray<CWWWResponse> m_responses;
};

// Fills the form's responses with the answers that a relay mailed back between the two reply keys, in the
// encoding that the key's version names (KEYDATA_ARCHIVE or KEYDATA_HEXPAIRS). False, and no responses, when the
// data cannot be decoded or the encoding is unknown.
bool DecodeWebAnswer(std::string_view data, std::int32_t version, CWWWForm& form);
// A whole CGI page: the header, then a title and the text.
std::string WritePage(std::string_view text, std::string_view title);
