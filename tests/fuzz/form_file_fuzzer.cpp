// A form document file from anywhere: the bytes are opened as a ".qnf" file. A file that cannot be read leaves
// the document as it was; one that can be read stores and reads back unchanged.

#include "tests/fuzz/fuzz_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzSetting& setting = CFuzzSetting::Get();
    static const std::string path = setting.Home() / "Opened.qnf";
    WriteBytes(path, AsText(data, size));

    CQuorinDoc document;
    document.OnNewDocument();
    const std::vector<std::uint8_t> before = DocumentImage(document);
    if (document.OnOpenDocument(path))
        RequireStableImage(document);
    else
        Require(DocumentImage(document) == before, "a form file that cannot be read leaves the document as it was");
    setting.Forget();
    return 0;
}
