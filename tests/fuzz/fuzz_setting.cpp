#include "tests/fuzz/fuzz_setting.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

CFuzzSetting& CFuzzSetting::Get()
{
    static CFuzzSetting setting;
    return setting;
}

CFuzzSetting::CFuzzSetting()
{
    BuildSevenTypeForm(Form().m_formInfo);
    // Saved, the form has a name for its reply keys and a place for its database.
    const std::string path = Home() / "Fuzz.qnf";
    Require(Document().OnSaveDocument(path), "the form can be saved");
    Document().SetPathName(path);
}

CQNDoc& CFuzzSetting::FormWithDatabase()
{
    if (!m_databaseBuilt)
        Require(Form().CreateDatabase(Form().GetCompanionPath(PATH_DATABASE)), "the form database is built");
    m_databaseBuilt = true;
    return Form();
}

void CFuzzSetting::Forget()
{
    m_fixture.boxes.m_boxes.clear();
    m_fixture.host.m_dialogTitles.clear();
    m_fixture.window.m_status.m_steps.clear();
    m_fixture.window.m_panes.clear();
    m_fixture.window.m_lockIcons.clear();
}

std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

void WriteBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(file.flush()), "the input can be written to a file");
}

void Require(bool condition, const char* promise)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

std::vector<std::uint8_t> DocumentImage(CQuorinDoc& document)
{
    CArchive archive;
    document.Serialize(archive);
    return archive.TakeBytes();
}

namespace {

constexpr std::string_view PROTECTED_MARK = "QNP1:";

// A protected password is encrypted afresh each time it is stored, so its characters are blanked out of an image
// before two images are compared; its length stays.
std::vector<std::uint8_t> WithoutProtectedSecrets(const std::vector<std::uint8_t>& original)
{
    // Marks are looked for in the original, as blanking a secret can blank a mark that stood inside it.
    const std::string_view text = AsText(original.data(), original.size());
    std::vector<std::uint8_t> image = original;
    for (std::size_t at = text.find(PROTECTED_MARK); at != std::string_view::npos;
         at = text.find(PROTECTED_MARK, at + 1)) {
        for (std::size_t i = at + PROTECTED_MARK.size();
             i < image.size() && (std::isalnum(image[i]) || image[i] == '+' || image[i] == '/' || image[i] == '='); ++i)
            image[i] = '*';
    }
    return image;
}

} // namespace

void RequireStableImage(CQuorinDoc& document)
{
    const std::vector<std::uint8_t> image = DocumentImage(document);
    CQuorinDoc again;
    again.OnNewDocument();
    CArchive archive(image);
    again.Serialize(archive);
    Require(WithoutProtectedSecrets(DocumentImage(again)) == WithoutProtectedSecrets(image),
            "a stored form reads back as it was stored");
}
