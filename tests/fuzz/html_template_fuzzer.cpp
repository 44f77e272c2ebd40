// An operator's web page template, from wherever it came: the file beside the form is read as the template of
// the seven-question form, every field it found is given an answer with characters that HTML must escape, and
// the page is written.

#include "engine/web/html_template.h"
#include "foundation/errors.h"
#include "tests/fuzz/fuzz_setting.h"

namespace {

constexpr std::string_view ANSWER = "<b>\"Tom & Jerry's\"</b>";

std::size_t Count(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzSetting& setting = CFuzzSetting::Get();
    static const std::string path = setting.Home() / "Fuzz.htm";
    WriteBytes(path, AsText(data, size));

    CHtmlTemplate page;
    try {
        Require(page.Load(path, setting.Form()), "a template file that is there is found");
        for (int i = 0; i < page.m_fields.GetSize(); ++i) {
            const CHtmlTemplateField& field = *page.m_fields.GetAt(i);
            page.SetFieldValue(field.m_name, field.IsChoice() ? field.m_templateValue : std::string(ANSWER));
        }
        const std::string written = page.Write();
        Require(Count(written, ANSWER) <= Count(page.m_templateText, ANSWER), "an answer is written escaped");
    } catch (const CKSException&) {
    }
    setting.Forget();
    return 0;
}
