// Writes the seed inputs of the fuzz targets that only the program itself can make well: the form document of
// the seven-question form as a file and as its archive, its built-in web page, and mails that answer it (a
// quoted plain reply between its two keys, an HTML-only reply, a reply without keys and a relayed web answer),
// and the posted fields of a web answer as their archive image.
// Run by "scripts/fuzz seeds"; the inputs found by fuzzing are kept beside these.

#include "engine/processing/reply_key.h"
#include "engine/web/web_answer.h"
#include "foundation/serialization.h"
#include "mail/mail_message.h"
#include "relay/answer_mail.h"
#include "tests/fuzz/fuzz_setting.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr std::time_t SEED_DATE = 1767052800;
constexpr std::string_view MESSAGE_ID_HEADER = "Message-ID: ";
constexpr const char* SEED_MESSAGE_ID = "<1767052800.1.seed@example.org>";

// The composed form with each line quoted and answers typed after the labels, as a mail program returns it.
std::string QuotedReply(const std::string& composed)
{
    std::string reply = "From: Ann Lee <ann@example.org>\r\nTo: forms@example.org\r\nSubject: Re: Survey\r\n"
                        "Content-Type: text/plain; charset=windows-1252\r\n\r\nHere you are.\r\n\r\n";
    std::size_t at = 0;
    while (at < composed.size()) {
        std::size_t end = composed.find('\n', at);
        if (end == std::string::npos)
            end = composed.size();
        std::string line = composed.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find("Town") != std::string::npos)
            line.insert(line.find('<') + 1, "Caf\xE9 Bay");
        else if (line.find("Hours") != std::string::npos)
            line.insert(line.find('<') + 1, "7.5");
        else if (line.find("Red") != std::string::npos)
            line.insert(line.find('<') + 1, "x");
        reply += "> " + line + "\r\n";
        at = end + 1;
    }
    return reply;
}

std::string HtmlReply(const std::string& composed)
{
    std::string text;
    for (const char c : composed)
        text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '\n' ? "<br>\n" : std::string(1, c);
    return "From: bob@example.org\r\nSubject: Re: Survey\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "<html><body><p>Answers below</p><blockquote>" +
           text + "</blockquote></body></html>\r\n";
}

std::string WebAnswer()
{
    CWWWForm form;
    form.ReadCgiInput("Q1_1=on&Q2=2&Q3=Leeds&Q6=3%2C5&QNCMD_EMAIL=forms%40example.org", "");
    AnswerAddressing addressing{"Quorin Relay <relay@example.org>", "forms@example.org", "FUZZ", 5};
    form.m_formName = addressing.formName;
    std::string mail = ComposeAnswerMail(addressing, ComposeAnswerBody(addressing, form), SEED_DATE);
    // The relay makes every Message-ID unique; a seed stays the same from one run to the next.
    const std::size_t id = mail.find(MESSAGE_ID_HEADER) + MESSAGE_ID_HEADER.size();
    return mail.replace(id, mail.find('\n', id) - id, SEED_MESSAGE_ID);
}

// A stranger's names for the columns of the row's bookkeeping and recipient, with values that would do harm.
const std::pair<const char*, const char*> FORGED_COLUMNS[] = {
    {"e_Id", "2147483647"},        {"e_Action", "2003"},   {"e_ErrNo", "1014"}, {"e_ActionDone", "0"},
    {"e_DataGood", "0"},           {"e_Preview", "1"},     {"e_WWW", "0"},      {"e_New", "1"},
    {"e_RspWdMatch", "1e9"},       {"e_Dt", "2030-01-01"}, {"e_CntRem", "77"},  {"e_CntVerify", "77"},
    {"e_CntRecv", "77"},           {"e_CntSent", "77"},    {"e_Datamap", "x"},  {"e_Message", "x"},
    {"e_Addr", "eve@example.net"}, {"e_Name", "Eve"},
};
const char* const FORGED_SPELLINGS[] = {"bracketed", "padded", "in_capitals_bracketed_and_padded"};

std::string Spelled(const std::string& column, std::string_view spelling)
{
    if (spelling == "bracketed")
        return "[" + column + "]";
    if (spelling == "padded")
        return " " + column + "  ";
    std::string capitals = column;
    for (char& c : capitals)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "\t[" + capitals + "] ";
}

void Write(const fs::path& folder, const std::string& name, std::string_view bytes)
{
    fs::create_directories(folder);
    WriteBytes((folder / name).string(), bytes);
    std::printf("%s\n", (folder / name).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    CFuzzSetting& setting = CFuzzSetting::Get();
    CQNDoc& form = setting.Form();
    form.m_prefs.m_mail.m_bUseDefault = false;
    form.m_prefs.m_mail.m_mail.m_address = "forms@example.org";

    const std::string qnf = setting.Home() / "Survey.qnf";
    if (!setting.Document().OnSaveDocument(qnf))
        return 1;
    const std::vector<std::uint8_t> file = FileBytes(qnf);
    Write(corpus / "form_file", "seven_questions.qnf", AsText(file.data(), file.size()));
    const std::vector<std::uint8_t> image = DocumentImage(setting.Document());
    Write(corpus / "form_archive", "seven_questions", AsText(image.data(), image.size()));

    const std::optional<std::string> page = form.CreateWebForm("Survey", nullptr);
    if (!page)
        return 1;
    Write(corpus / "html_template", "built_in_page.htm", *page);

    CMailMessage composed;
    if (!form.ComposeMessage(nullptr, nullptr, &composed, 2001, false, nullptr))
        return 1;
    Write(corpus / "mail_reply", "quoted_plain_reply.eml", QuotedReply(composed.m_body));
    Write(corpus / "mail_reply", "html_only_reply.eml", HtmlReply(composed.m_body));
    Write(corpus / "mail_reply", "reply_without_keys.eml",
          "From: carl@example.net\r\nSubject: Survey\r\n\r\nColours you like: Red\r\nYour town: Hull\r\n"
          "Hours a week: 12\r\n");
    Write(corpus / "mail_reply", "web_answer.eml", WebAnswer());

    // The web answer target's first byte 1 names the archive encoding.
    CWWWForm fields;
    fields.ReadCgiInput("Q1_1=on&Q2=2&Q3=Leeds&Q4=line+one%0D%0Aline+two&Q5=-1&Q6=3.5&Q7=12.25&e_Misc=room+9&e_Id=7",
                        "");
    const ByteArray fieldImage = SaveObjectToBytes(fields);
    Write(corpus / "web_answer", "archive_fields", "\x01" + std::string(AsText(fieldImage.data(), fieldImage.size())));

    // Every column that an answer must not write, named as the database would still find it, in both encodings.
    for (const char* spelling : FORGED_SPELLINGS) {
        std::string pairs;
        CWWWForm forged;
        for (const auto& [column, value] : FORGED_COLUMNS) {
            const std::string spelled = Spelled(column, spelling);
            pairs += spelled + '\0' + value + '\0';
            forged.m_responses.Add(std::make_unique<CWWWResponse>(WEB_FIELD_POSTED, spelled, value));
        }
        const ByteArray image = SaveObjectToBytes(forged);
        Write(corpus / "web_answer", std::string("forged_hex_pairs_") + spelling, '\0' + pairs);
        Write(corpus / "web_answer", std::string("forged_archive_") + spelling,
              "\x01" + std::string(AsText(image.data(), image.size())));
    }
    return 0;
}
