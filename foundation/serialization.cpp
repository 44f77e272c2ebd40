/*
 * Turns one object into bytes and back through an archive, in memory or in a file. The object's
 * own Serialize does both directions, and the archive's mode decides whether it writes or reads.
 * Loading reports a CException and answers false, while a failure during serialising on the saving
 * side passes to the caller.
 */
#include "foundation/serialization.h"

#include "foundation/errors.h"
#include "platform/core/atomic_file.h"
#include "platform/core/input_file.h"

bool SerializeSchemaVersion(std::uint16_t current, std::uint16_t& loaded, CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << current;
        return true;
    }
    archive >> loaded;
    // With current 3, a stored 2 passes and stays in loaded for the caller to branch on, while a
    // stored 4 fails.
    if (loaded > current)
        archive.Fail(CArchiveException::BAD_SCHEMA);
    return true;
}

ByteArray SaveObjectToBytes(CSerializableRef object)
{
    CArchive archive;
    object.Serialize(archive);
    return archive.TakeBytes();
}

bool LoadObjectFromBytes(std::span<const std::uint8_t> bytes, CSerializableRef object, bool report)
{
    try {
        CArchive archive(bytes);
        object.Serialize(archive);
    } catch (const CException& e) {
        ReportException(e, report);
        return false;
    }
    return true;
}

bool SaveObjectToFile(const std::string& path, CSerializableRef object, bool report)
{
    // The optional lets the file open inside its own try block and still live after it, so only a
    // failed opening gets this message.
    std::optional<CAtomicFile> file;
    try {
        file.emplace(path);
    } catch (const CFileException&) {
        if (report)
            NotifyUser("Unable to open file '" + path + "' while saving object.", MB_ICONEXCLAMATION);
        return false;
    }
    // The image is complete before Write is called, so an exception from Serialize leaves before
    // anything is written or committed.
    file->Write(SaveObjectToBytes(object));
    file->Commit();
    return true;
}

bool LoadObjectFromFile(const std::string& path, CSerializableRef object, bool report)
{
    std::optional<CInputFile> file;
    try {
        file.emplace(path);
    } catch (const CFileException&) {
        return false;
    }
    try {
        const ByteArray bytes = file->ReadAll();
        CArchive archive(bytes, path);
        object.Serialize(archive);
    } catch (const CException& e) {
        ReportException(e, report);
        return false;
    }
    return true;
}

std::optional<ByteArray> VariantToByteArray(const CVariant& value)
{
    if (!value.Holds<ByteArray>())
        return std::nullopt;
    return value.Get<ByteArray>();
}
