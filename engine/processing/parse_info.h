#pragma once
// The answers found in one reply: how much of the form came back (the confidence), the reply's quote prefix and,
// per answered response, the text cut from the reply and where it stood. A Data row keeps it as the byte image
// of its long-binary column e_Datamap, so that the Data pane can show which text became which answer.

#include "foundation/dao_serializable.h"
#include "foundation/ks_array.h"

#include <cstdint>
#include <string>

class CQNParsedFieldInfo : public CObject
{
    QN_DECLARE_SERIAL(CQNParsedFieldInfo)
public:
    // Schema word, name, text, start, length, question type, response number (the last one absent from images
    // written before response numbers were kept: it then stays -1).
    void Serialize(CArchive& archive) override;

    // The response's Data column.
    std::string m_name;
    std::string m_text;
    // Where the answer stood in the whole reply, in characters.
    std::int32_t m_start = 0;
    std::int32_t m_length = 0;
    std::int32_t m_responseNumber = -1;
    std::int32_t m_questionType = -1;
};

class CQNParseInfo : public CDAOSerializable
{
    QN_DECLARE_SERIAL(CQNParseInfo)
public:
    CQNParseInfo();

    // Not loaded, no fields, confidence 0.
    void Reset() override;
    // Schema word, the reserved values, quote prefix, confidence and the fields with their class tags.
    void Serialize(CArchive& archive) override;

    // Stored and loaded; nothing gives them a meaning.
    std::int32_t m_reserved = 0;
    std::int32_t m_reserved1 = -1;
    std::int32_t m_reserved2 = -1;
    std::string m_quotePrefix;
    // The share of the form's words found in the reply, in percent.
    double m_confidence = 0.0;
    // In form order; found by column name, ignoring case.
    CKSArray<CQNParsedFieldInfo> m_fields;
};
