#pragma once
// The archive in which every persistent object stores itself: documents, the settings blob and the images
// in database columns. Its byte encodings are fixed by the files that hold them: little-endian numbers,
// counted strings, and polymorphic object records with class tags.
//
// Loading trusts nothing, since archives arrive by mail: a length or count beyond the bytes that remain, an
// unknown class, a class other than the one expected, a bad back reference or one object owned twice raise
// CArchiveException before anything large is allocated.

#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchive;
class CObject;

// What the archive needs to know of a class to write its tag and to create it again by name.
struct CRuntimeClass
{
    const char* name;
    std::uint16_t schema;
    // A versionable class accepts any schema in its tag; the others only their own.
    bool versionable;
    std::unique_ptr<CObject> (*create)();

    // The registered class of that name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
    // Adds a class to the registry; returns it, so that a class can register itself in a static initialiser.
    static const CRuntimeClass& Register(const CRuntimeClass& info);
};

// Base of the objects that are stored polymorphically, with their class tag in front.
class CObject
{
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass& GetRuntimeClass() const = 0;
    virtual void Serialize(CArchive& archive) = 0;
};

// Declares the run-time class of a serial class; QN_IMPLEMENT_SERIAL in its source file registers it.
#define QN_DECLARE_SERIAL(Class)                                                                                       \
public:                                                                                                                \
    static const CRuntimeClass& ClassInfo();                                                                           \
    const CRuntimeClass& GetRuntimeClass() const override                                                              \
    {                                                                                                                  \
        return ClassInfo();                                                                                            \
    }

#define QN_IMPLEMENT_SERIAL(Class, schema, versionable)                                                                \
    const CRuntimeClass& Class::ClassInfo()                                                                            \
    {                                                                                                                  \
        static const CRuntimeClass& info = CRuntimeClass::Register(                                                    \
            {#Class, schema, versionable, []() -> std::unique_ptr<CObject> { return std::make_unique<Class>(); }});    \
        return info;                                                                                                   \
    }                                                                                                                  \
    [[maybe_unused]] static const CRuntimeClass& qn_registered_##Class = Class::ClassInfo();

class CArchive
{
public:
    // An archive that stores into a growing byte buffer.
    CArchive();
    // An archive that loads from the given bytes, which must outlive it. The file name goes into its exceptions.
    explicit CArchive(std::span<const std::uint8_t> bytes, std::string fileName = {});

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    // The bytes stored so far.
    const std::vector<std::uint8_t>& Bytes() const { return m_out; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(m_out); }
    // The bytes left to load.
    std::size_t Remaining() const { return m_in.size() - m_pos; }
    // The schema in the tag of the object being loaded (ReadOwnedObject sets it before Serialize runs).
    std::uint16_t GetObjectSchema() const { return m_objectSchema; }

    CArchive& operator<<(std::uint8_t value);
    CArchive& operator<<(std::int8_t value) { return *this << static_cast<std::uint8_t>(value); }
    CArchive& operator<<(std::uint16_t value);
    CArchive& operator<<(std::int16_t value) { return *this << static_cast<std::uint16_t>(value); }
    CArchive& operator<<(std::uint32_t value);
    CArchive& operator<<(std::int32_t value) { return *this << static_cast<std::uint32_t>(value); }
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(std::string_view text);
    CArchive& operator<<(const std::string& text) { return *this << std::string_view(text); }
    CArchive& operator<<(const char* text) { return *this << std::string_view(text); }
    // A date as a 32-bit status followed by its day count.
    CArchive& operator<<(const CDateTime& date);

    CArchive& operator>>(std::uint8_t& value);
    CArchive& operator>>(std::int8_t& value);
    CArchive& operator>>(std::uint16_t& value);
    CArchive& operator>>(std::int16_t& value);
    CArchive& operator>>(std::uint32_t& value);
    CArchive& operator>>(std::int32_t& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(std::string& text);
    CArchive& operator>>(CDateTime& date);

    // Raw bytes, neither counted nor tagged.
    void Write(std::span<const std::uint8_t> bytes);
    void Read(std::span<std::uint8_t> bytes);

    // Element counts of object arrays: 16 bits, or 0xFFFF and 32 bits.
    void WriteCount(std::size_t count);
    // Refuses a count larger than the bytes left could hold, at minBytesEach bytes an element.
    std::size_t ReadCount(std::size_t minBytesEach = 2);

    // Writes a polymorphic object record: a null tag, a new class with its name, or a reference to a class or
    // an object written before.
    void WriteObject(const CObject* object);
    // Reads one object record into a new object that the caller owns; null for a null record. A back reference
    // to an object already loaded is refused, since an owner must not hold one object twice.
    std::unique_ptr<CObject> ReadOwnedObject();

    // Throws the archive exception for this archive.
    [[noreturn]] void Fail(CArchiveException::Cause cause) const;

private:
    void Need(std::size_t bytes) const;
    const CRuntimeClass& ReadClassTag(std::uint16_t tag);

    bool m_storing;
    std::vector<std::uint8_t> m_out;
    std::span<const std::uint8_t> m_in;
    std::size_t m_pos = 0;
    std::string m_fileName;
    std::uint16_t m_objectSchema = 0;

    // Classes and objects are numbered together in the order they first appear, from 1.
    std::uint32_t m_nextIndex = 1;
    std::unordered_map<const CRuntimeClass*, std::uint32_t> m_storedClasses;
    std::unordered_map<const CObject*, std::uint32_t> m_storedObjects;
    std::unordered_map<std::uint32_t, const CRuntimeClass*> m_loadedClasses;
};
