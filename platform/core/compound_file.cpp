#include "platform/core/compound_file.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exceptions.h"
#include "platform/core/input_file.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Every compound file begins with a header of this size.
constexpr std::size_t HEADER_SIZE = 512;

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};

void IgnoreLibraryMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
}

// The library complains on the standard error about every damaged file it meets. A damaged file is reported
// to the user through the exception instead.
void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION),
                              IgnoreLibraryMessage, nullptr);
    });
}

// The child of that name, or null. The library's own lookup by name warns on the standard error about a
// child it cannot open; its class method reports that through an error instead.
GsfInput* OpenChild(GsfInfile* storage, std::string_view name)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(storage, i);
        if (!childName || name != childName)
            continue;
        GError* rawError = nullptr;
        GsfInput* child = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(storage))->child_by_index(storage, i, &rawError);
        const std::unique_ptr<GError, GErrorFree> error(rawError);
        return child;
    }
    return nullptr;
}

// Every compound file begins with these bytes.
constexpr std::uint8_t SIGNATURE[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void Damaged(const std::string& path, const char* reason)
{
    throw CArchiveException(CArchiveException::GENERIC, path, reason);
}

bool HasSignature(const std::vector<std::uint8_t>& file)
{
    return file.size() >= sizeof SIGNATURE && std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), file.begin());
}

} // namespace

std::vector<std::uint8_t> ReadCompoundStream(const std::string& path, std::string_view streamName)
{
    InitialiseLibrary();
    const std::vector<std::uint8_t> file = ReadWholeFile(path);
    if (file.empty())
        Damaged(path, "it is empty");
    if (!HasSignature(file))
        Damaged(path, "it is not laid out as a compound file");
    if (file.size() < HEADER_SIZE)
        Damaged(path, "it ends too early");

    const GObjectPtr<GsfInput> input(gsf_input_memory_new(file.data(), static_cast<gsf_off_t>(file.size()), FALSE));
    GError* rawError = nullptr;
    const GObjectPtr<GsfInfile> storage(gsf_infile_msole_new(input.get(), &rawError));
    const std::unique_ptr<GError, GErrorFree> error(rawError);
    // The header is whole, so what it points to lies beyond the end or is damaged.
    if (!storage)
        Damaged(path, "it ends too early, or its directory is damaged");

    const GObjectPtr<GsfInput> stream(OpenChild(storage.get(), streamName));
    // A storage of that name is no stream.
    if (!stream || gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0)
        Damaged(path, "it has no form contents");

    // A damaged directory can claim any size; no stream is larger than its file.
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > file.size())
        Damaged(path, "its directory is damaged");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !gsf_input_read(stream.get(), static_cast<std::size_t>(size), bytes.data()))
        Damaged(path, "it ends too early");
    return bytes;
}

void WriteCompoundFile(const std::string& path, std::string_view streamName, std::span<const std::uint8_t> bytes)
{
    InitialiseLibrary();
    const GObjectPtr<GsfOutput> memory(gsf_output_memory_new());
    {
        const GObjectPtr<GsfOutfile> storage(gsf_outfile_msole_new(memory.get()));
        const std::string name(streamName);
        const GObjectPtr<GsfOutput> stream(gsf_outfile_new_child(storage.get(), name.c_str(), FALSE));
        if (!stream)
            throw CMemoryException();
        // Writing to memory fails only when memory runs out.
        const bool written = bytes.empty() || gsf_output_write(stream.get(), bytes.size(), bytes.data());
        const bool closed = gsf_output_close(stream.get()) && gsf_output_close(GSF_OUTPUT(storage.get()));
        if (!written || !closed)
            throw CMemoryException();
    }
    const auto* image = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const std::size_t size = static_cast<std::size_t>(gsf_output_size(memory.get()));
    WriteFileAtomically(path, std::span(image, size));
}
