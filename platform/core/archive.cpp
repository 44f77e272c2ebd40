#include "platform/core/archive.h"

#include <bit>
#include <cstring>
#include <map>

namespace {

constexpr std::uint16_t NULL_TAG = 0;
constexpr std::uint16_t NEW_CLASS_TAG = 0xFFFF;
constexpr std::uint16_t CLASS_TAG = 0x8000;
constexpr std::uint16_t BIG_OBJECT_TAG = 0x7FFF;
constexpr std::uint32_t BIG_CLASS_TAG = 0x80000000;
constexpr std::uint32_t MAX_MAP_COUNT = 0x3FFFFFFE;
// Longer names are not class names of ours.
constexpr std::size_t MAX_CLASS_NAME = 64;

std::map<std::string, const CRuntimeClass*, std::less<>>& Registry()
{
    static std::map<std::string, const CRuntimeClass*, std::less<>> classes;
    return classes;
}

} // namespace

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    const auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

const CRuntimeClass& CRuntimeClass::Register(const CRuntimeClass& info)
{
    // The registry keeps its own copy, so that callers may pass a temporary.
    auto& slot = Registry()[info.name];
    if (!slot)
        slot = new CRuntimeClass(info);
    return *slot;
}

CArchive::CArchive() : m_storing(true)
{
}

CArchive::CArchive(std::span<const std::uint8_t> bytes, std::string fileName)
    : m_storing(false), m_in(bytes), m_fileName(std::move(fileName))
{
}

void CArchive::Fail(CArchiveException::Cause cause) const
{
    throw CArchiveException(cause, m_fileName);
}

void CArchive::Need(std::size_t bytes) const
{
    if (m_storing)
        Fail(CArchiveException::WRITE_ONLY);
    if (bytes > Remaining())
        Fail(CArchiveException::END_OF_FILE);
}

void CArchive::Write(std::span<const std::uint8_t> bytes)
{
    if (!m_storing)
        Fail(CArchiveException::READ_ONLY);
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

void CArchive::Read(std::span<std::uint8_t> bytes)
{
    Need(bytes.size());
    if (!bytes.empty())
        std::memcpy(bytes.data(), m_in.data() + m_pos, bytes.size());
    m_pos += bytes.size();
}

namespace {

template <class T>
void PutLittleEndian(CArchive& archive, T value)
{
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    archive.Write(bytes);
}

template <class T>
T GetLittleEndian(CArchive& archive)
{
    std::uint8_t bytes[sizeof(T)];
    archive.Read(bytes);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
}

} // namespace

CArchive& CArchive::operator<<(std::uint8_t value)
{
    PutLittleEndian(*this, value);
    return *this;
}

CArchive& CArchive::operator<<(std::uint16_t value)
{
    PutLittleEndian(*this, value);
    return *this;
}

CArchive& CArchive::operator<<(std::uint32_t value)
{
    PutLittleEndian(*this, value);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    PutLittleEndian(*this, std::bit_cast<std::uint32_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    PutLittleEndian(*this, std::bit_cast<std::uint64_t>(value));
    return *this;
}

CArchive& CArchive::operator<<(std::string_view text)
{
    const std::size_t length = text.size();
    if (length < 0xFF) {
        *this << static_cast<std::uint8_t>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(length);
    } else {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
              << static_cast<std::uint32_t>(length);
    }
    Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return *this;
}

CArchive& CArchive::operator<<(const CDateTime& date)
{
    return *this << static_cast<std::int32_t>(date.GetStatus()) << date.GetDays();
}

CArchive& CArchive::operator>>(std::uint8_t& value)
{
    value = GetLittleEndian<std::uint8_t>(*this);
    return *this;
}

CArchive& CArchive::operator>>(std::int8_t& value)
{
    value = static_cast<std::int8_t>(GetLittleEndian<std::uint8_t>(*this));
    return *this;
}

CArchive& CArchive::operator>>(std::uint16_t& value)
{
    value = GetLittleEndian<std::uint16_t>(*this);
    return *this;
}

CArchive& CArchive::operator>>(std::int16_t& value)
{
    value = static_cast<std::int16_t>(GetLittleEndian<std::uint16_t>(*this));
    return *this;
}

CArchive& CArchive::operator>>(std::uint32_t& value)
{
    value = GetLittleEndian<std::uint32_t>(*this);
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& value)
{
    value = static_cast<std::int32_t>(GetLittleEndian<std::uint32_t>(*this));
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    value = std::bit_cast<float>(GetLittleEndian<std::uint32_t>(*this));
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    value = std::bit_cast<double>(GetLittleEndian<std::uint64_t>(*this));
    return *this;
}

CArchive& CArchive::operator>>(std::string& text)
{
    std::uint32_t length = GetLittleEndian<std::uint8_t>(*this);
    if (length == 0xFF) {
        length = GetLittleEndian<std::uint16_t>(*this);
        if (length == 0xFFFF)
            length = GetLittleEndian<std::uint32_t>(*this);
    }
    Need(length);
    text.assign(reinterpret_cast<const char*>(m_in.data() + m_pos), length);
    m_pos += length;
    return *this;
}

CArchive& CArchive::operator>>(CDateTime& date)
{
    std::int32_t status = 0;
    double days = 0;
    *this >> status >> days;
    if (status < CDateTime::VALID || status > CDateTime::NULL_DATE)
        status = CDateTime::INVALID;
    date = CDateTime::FromDays(days, static_cast<CDateTime::Status>(status));
    return *this;
}

void CArchive::WriteCount(std::size_t count)
{
    if (count < 0xFFFF) {
        *this << static_cast<std::uint16_t>(count);
    } else {
        *this << static_cast<std::uint16_t>(0xFFFF) << static_cast<std::uint32_t>(count);
    }
}

std::size_t CArchive::ReadCount(std::size_t minBytesEach)
{
    std::uint32_t count = GetLittleEndian<std::uint16_t>(*this);
    if (count == 0xFFFF)
        count = GetLittleEndian<std::uint32_t>(*this);
    if (minBytesEach > 0 && count > Remaining() / minBytesEach)
        Fail(CArchiveException::END_OF_FILE);
    return count;
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << NULL_TAG;
        return;
    }
    if (const auto seen = m_storedObjects.find(object); seen != m_storedObjects.end()) {
        if (seen->second < BIG_OBJECT_TAG) {
            *this << static_cast<std::uint16_t>(seen->second);
        } else {
            *this << BIG_OBJECT_TAG << seen->second;
        }
        return;
    }
    const CRuntimeClass& info = object->GetRuntimeClass();
    if (const auto known = m_storedClasses.find(&info); known != m_storedClasses.end()) {
        if (known->second < BIG_OBJECT_TAG) {
            *this << static_cast<std::uint16_t>(CLASS_TAG | known->second);
        } else {
            *this << BIG_OBJECT_TAG << (BIG_CLASS_TAG | known->second);
        }
    } else {
        const std::string_view name = info.name;
        *this << NEW_CLASS_TAG << info.schema << static_cast<std::uint16_t>(name.size());
        Write(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        m_storedClasses.emplace(&info, m_nextIndex++);
    }
    m_storedObjects.emplace(object, m_nextIndex++);
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass& CArchive::ReadClassTag(std::uint16_t tag)
{
    if (tag == NEW_CLASS_TAG) {
        std::uint16_t schema = 0;
        std::uint16_t length = 0;
        *this >> schema >> length;
        if (length == 0 || length > MAX_CLASS_NAME)
            Fail(CArchiveException::BAD_CLASS);
        Need(length);
        const std::string name(reinterpret_cast<const char*>(m_in.data() + m_pos), length);
        m_pos += length;
        const CRuntimeClass* info = CRuntimeClass::FromName(name);
        if (!info)
            Fail(CArchiveException::BAD_CLASS);
        if (!info->versionable && schema != info->schema)
            Fail(CArchiveException::BAD_SCHEMA);
        if (m_nextIndex >= MAX_MAP_COUNT)
            Fail(CArchiveException::BAD_INDEX);
        m_loadedClasses.emplace(m_nextIndex++, info);
        m_objectSchema = schema;
        return *info;
    }
    std::uint32_t index = tag;
    if (tag == BIG_OBJECT_TAG) {
        index = GetLittleEndian<std::uint32_t>(*this);
        if (!(index & BIG_CLASS_TAG))
            Fail(CArchiveException::BAD_INDEX);
        index &= ~BIG_CLASS_TAG;
    } else {
        index &= ~CLASS_TAG;
    }
    const auto found = m_loadedClasses.find(index);
    if (found == m_loadedClasses.end())
        Fail(CArchiveException::BAD_INDEX);
    m_objectSchema = found->second->schema;
    return *found->second;
}

std::unique_ptr<CObject> CArchive::ReadOwnedObject()
{
    const std::uint16_t tag = GetLittleEndian<std::uint16_t>(*this);
    if (tag == NULL_TAG)
        return nullptr;
    const bool isClassRecord = tag == NEW_CLASS_TAG || (tag & CLASS_TAG) ||
                               (tag == BIG_OBJECT_TAG && Remaining() >= 4 && (m_in[m_pos + 3] & 0x80));
    if (!isClassRecord) {
        // A reference to an object that was loaded before: it already has its owner.
        Fail(CArchiveException::BAD_INDEX);
    }
    const CRuntimeClass& info = ReadClassTag(tag);
    std::unique_ptr<CObject> object = info.create();
    m_nextIndex++;
    object->Serialize(*this);
    return object;
}
