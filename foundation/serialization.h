#pragma once
// The byte image of one object: its own serialisation through an archive, with no class header in front, so
// whoever loads an image already knows the class it fills. Images live in memory, in files and in database
// columns. Every class's own serialisation begins with its schema word (SerializeSchemaVersion).

#include "platform/core/archive.h"
#include "platform/core/variant.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

// Anything that stores and loads itself through an archive: the serial classes and plain ones alike.
template <class T>
concept Serializable = requires(T& object, CArchive& archive)
{
    object.Serialize(archive);
};

// Looks at an object to serialise; it must outlive the call it is passed to.
class CSerializableRef
{
public:
    template <Serializable T>
    requires(!std::is_same_v<T, CSerializableRef>) CSerializableRef(T& object)
        : m_object(&object), m_serialize([](void* o, CArchive& archive) { static_cast<T*>(o)->Serialize(archive); })
    {
    }
    void Serialize(CArchive& archive) const { m_serialize(m_object, archive); }

private:
    void* m_object;
    void (*m_serialize)(void*, CArchive&);
};

// Storing writes the current schema word. Loading reads the stored one into loaded, and throws
// CArchiveException BAD_SCHEMA when it is newer than current; an older one is accepted and the caller reads
// its fields by it.
bool SerializeSchemaVersion(std::uint16_t current, std::uint16_t& loaded, CArchive& archive);

// The object's image. Exceptions pass to the caller.
ByteArray SaveObjectToBytes(CSerializableRef object);

// Fills the object from its image. A failure is reported (shown when report is set) and gives false; the
// object may then be partly filled.
bool LoadObjectFromBytes(std::span<const std::uint8_t> bytes, CSerializableRef object, bool report);

// Replaces the file with the object's image. A file that cannot be created gives false, after a message when
// report is set; failures while writing throw.
bool SaveObjectToFile(const std::string& path, CSerializableRef object, bool report);

// Fills the object from the file. A file that cannot be opened gives false without a message; a failure
// while reading is reported (shown when report is set) and gives false.
bool LoadObjectFromFile(const std::string& path, CSerializableRef object, bool report);

// The bytes of a byte-array value; nothing for a value of any other type, Null included.
std::optional<ByteArray> VariantToByteArray(const CVariant& value);
