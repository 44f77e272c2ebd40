// The archive inside a form document file, which the compound file hands over unchecked: read into a new
// document as opening a file reads it. A damaged archive is refused with an archive error and changes nothing; one that
// reads stores and reads back unchanged.

#include "platform/core/exceptions.h"
#include "tests/fuzz/fuzz_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzSetting& setting = CFuzzSetting::Get();
    CQuorinDoc document;
    document.OnNewDocument();
    const std::vector<std::uint8_t> before = DocumentImage(document);
    bool read = true;
    try {
        CArchive archive(std::span<const std::uint8_t>(data, size));
        document.Serialize(archive);
    } catch (const CArchiveException&) {
        read = false;
    }
    if (read)
        RequireStableImage(document);
    else
        Require(DocumentImage(document) == before, "a damaged archive leaves the document as it was");
    setting.Forget();
    return 0;
}
