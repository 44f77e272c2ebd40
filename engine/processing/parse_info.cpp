/*
 * Stores and loads the answers found in a reply, writing a schema number ahead of the values so
 * that loading knows which layout follows. The storing and loading branches must keep the same
 * members in the same order.
 */
#include "engine/processing/parse_info.h"

#include "engine/model/target.h"
#include "foundation/serialization.h"

QN_IMPLEMENT_SERIAL(CQNParsedFieldInfo, 1, false)
QN_IMPLEMENT_SERIAL(CQNParseInfo, 1, false)

namespace {

constexpr std::uint16_t FIELD_SCHEMA = 2;
// The first schema that stores the response number.
constexpr std::uint16_t FIELD_SCHEMA_NUMBERS = 2;
constexpr std::uint16_t PARSE_INFO_SCHEMA = 1;

} // namespace

void CQNParsedFieldInfo::Serialize(CArchive& archive)
{
    std::uint16_t schema = FIELD_SCHEMA;
    SerializeSchemaVersion(FIELD_SCHEMA, schema, archive);
    if (archive.IsStoring()) {
        archive << m_name << m_text << m_start << m_length << m_questionType << m_responseNumber;
        return;
    }
    archive >> m_name >> m_text >> m_start >> m_length >> m_questionType;
    // Set before the schema test, so an object loaded from a schema 1 image does not keep an
    // earlier number.
    m_responseNumber = -1;
    if (schema >= FIELD_SCHEMA_NUMBERS)
        archive >> m_responseNumber;
}

CQNParseInfo::CQNParseInfo()
{
    m_fields.SetOwnsElements(true);
    m_fields.SetMatch(
        [](const std::string& name, const CQNParsedFieldInfo& field) { return EqualNoCase(field.m_name, name); });
    Reset();
}

void CQNParseInfo::Reset()
{
    CDAOSerializable::Reset();
    m_reserved = 0;
    m_reserved1 = -1;
    m_reserved2 = -1;
    m_quotePrefix.clear();
    m_confidence = 0.0;
    m_fields.SetSize(0);
}

void CQNParseInfo::Serialize(CArchive& archive)
{
    std::uint16_t schema = PARSE_INFO_SCHEMA;
    // There is only one layout so far, so the schema read here selects nothing.
    SerializeSchemaVersion(PARSE_INFO_SCHEMA, schema, archive);
    if (archive.IsStoring())
        archive << m_reserved << m_quotePrefix << m_confidence << m_reserved1 << m_reserved2;
    else
        archive >> m_reserved >> m_quotePrefix >> m_confidence >> m_reserved1 >> m_reserved2;
    // One call serves both directions and must stay after the plain values in each.
    m_fields.Serialize(archive);
}
