#pragma once
// replaced by SerializeSchemaVersion (foundation/serialization.h): this stand-in has its signature and
// behaviour, so that swapping it is a change of include.

#include "platform/core/archive.h"

#include <cstdint>

// Storing writes the current schema word. Loading reads the stored one into loaded and throws
// CArchiveException BAD_SCHEMA when it is newer than current.
inline bool SerializeSchemaVersion(std::uint16_t current, std::uint16_t& loaded, CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << current;
        loaded = current;
        return true;
    }
    archive >> loaded;
    if (loaded > current)
        archive.Fail(CArchiveException::BAD_SCHEMA);
    return true;
}
