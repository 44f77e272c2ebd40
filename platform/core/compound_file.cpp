#include "platform/core/compound_file.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exceptions.h"
#include "platform/core/input_file.h"

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf.h>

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

[[noreturn]] void Damaged(const std::string& path)
{
    throw CArchiveException(CArchiveException::GENERIC, path);
}

} // namespace

std::vector<std::uint8_t> ReadCompoundStream(const std::string& path, std::string_view streamName)
{
    InitialiseLibrary();
    const std::vector<std::uint8_t> file = ReadWholeFile(path);
    if (file.size() < HEADER_SIZE)
        Damaged(path);

    const GObjectPtr<GsfInput> input(gsf_input_memory_new(file.data(), static_cast<gsf_off_t>(file.size()), FALSE));
    GError* rawError = nullptr;
    const GObjectPtr<GsfInfile> storage(gsf_infile_msole_new(input.get(), &rawError));
    const std::unique_ptr<GError, GErrorFree> error(rawError);
    if (!storage)
        Damaged(path);

    const GObjectPtr<GsfInput> stream(OpenChild(storage.get(), streamName));
    // A storage of that name is no stream.
    if (!stream || gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0)
        Damaged(path);

    // A damaged directory can claim any size; no stream is larger than its file.
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || static_cast<std::uint64_t>(size) > file.size())
        Damaged(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !gsf_input_read(stream.get(), static_cast<std::size_t>(size), bytes.data()))
        Damaged(path);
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
