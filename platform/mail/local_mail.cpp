/*
 * Provides mail from local Maildir folders, with profiles from an ini file and addresses from a
 * vCard file. A CLocalMailbox is opened with a profile, which may first run a fetch command; it
 * then lists the inbox once and finds, reads, flags or deletes messages by id. The id is the part
 * of the file name that stays the same when flags change, so paths are looked up anew for each
 * operation. Sending composes a MIME message and gives it to the profile's send command or,
 * without one, stores it in the outbox folder.
 */
#include "platform/mail/local_mail.h"

#include "platform/core/ascii_case.h"
#include "platform/core/codepage.h"
#include "platform/core/temp_folder.h"
#include "platform/mail/command_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Open compares a profile's name with this text to decide whether to create the folders itself.
const char* const DEFAULT_PROFILE_NAME = "Local Folders (no delivery)";

namespace {

namespace fs = std::filesystem;

// Applies to each run of a fetch or send command separately.
constexpr std::chrono::minutes COMMAND_TIMEOUT{2};
constexpr const char* MAILDIR_FOLDERS[] = {"tmp", "new", "cur"};

// The casts matter: std::isspace is undefined for negative values, which a plain char can have for
// bytes above 0x7F.
std::string Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// Accepts the variable only when it holds an absolute path; a relative or empty value counts as
// unset, and the fallback below the home folder is used.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    return HomeFolder() + "/" + fallback;
}

// Replaces a leading ~ only when it stands alone or before a slash; "~other/x" stays as it is.
std::string ExpandHome(const std::string& path)
{
    if (path == "~" || path.rfind("~/", 0) == 0)
        return HomeFolder() + path.substr(1);
    return path;
}

std::string DefaultMailFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/quorin/mail";
}

// An empty file is a success with empty bytes. When the file cannot be opened, bytes keeps its
// former content.
bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = std::move(content).str();
    return !file.bad();
}

// Errors are not reported here. A folder that could not be made shows up in the next step, when
// Open looks for cur and new or Deliver writes its file. Folders that exist already are left in
// place, but the access rights of the top one are set to owner-only on each call.
void MakeMaildir(const std::string& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    for (const char* sub : MAILDIR_FOLDERS)
        fs::create_directories(fs::path(folder) / sub, error);
    fs::permissions(folder, fs::perms::owner_all, error);
}

// The unique part of a Maildir file name: what stands before ":2,".
std::string IdOf(const std::string& fileName)
{
    // A name without a colon is an id as a whole: "100.a" and "100.a:2,FS" are the same message.
    return fileName.substr(0, fileName.find(':'));
}

// Flags are the letters after ":2,", so "100.a:2,FS" gives "FS". Names in new/ usually have none.
std::string FlagsOf(const std::string& fileName)
{
    const auto info = fileName.find(":2,");
    return info == std::string::npos ? "" : fileName.substr(info + 3);
}

// Maildir names begin with the delivery time in seconds; the order of arrival sorts by it.
bool ArrivedBefore(const std::string& a, const std::string& b)
{
    // Compared as numbers, since as text "100.a" would come before "99.b". atoll stops at the dot.
    // Equal times fall back to the whole name, which keeps the order the same from one listing to
    // the next.
    const long long ta = std::atoll(a.c_str());
    const long long tb = std::atoll(b.c_str());
    return ta != tb ? ta < tb : a < b;
}

std::string NewUniqueName()
{
    std::string random = UniqueTempName("", "");
    random.pop_back();
    char host[256] = "localhost";
    // One byte less than the buffer, whose rest is zero, so the name stays terminated even if it
    // is cut.
    gethostname(host, sizeof host - 1);
    // A slash would split the file name into folders, and a colon would make IdOf cut the id
    // short.
    for (char* c = host; *c; ++c)
        if (*c == '/' || *c == ':')
            *c = '_';
    // The time comes first because ArrivedBefore reads the leading digits.
    return std::to_string(std::time(nullptr)) + ".R" + random + "P" + std::to_string(getpid()) + "." + host;
}

// Writes the message into tmp/ and moves it into new/, so no reader sees half of it.
void Deliver(const std::string& maildir, const std::string& bytes)
{
    MakeMaildir(maildir);
    const std::string name = NewUniqueName();
    const std::string tmp = maildir + "/tmp/" + name;
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test brings out write errors, such as a full disk, that buffering
        // would otherwise hide until the file closes. The enclosing block closes the file before
        // it is moved.
        file.flush();
        if (!file)
            throw CMailSystemError(CMailSystemError::SEND, maildir, "cannot write " + tmp);
    }
    // Both folders belong to the same Maildir, so the move is a plain rename, and the message
    // appears in new/ complete. errno is copied first, because removing the leftover file may
    // change it.
    if (std::rename(tmp.c_str(), (maildir + "/new/" + name).c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        throw CMailSystemError(CMailSystemError::SEND, maildir, why);
    }
}

// An escaped n becomes a blank, since names and addresses are single lines here, and any other
// escaped character stands for itself: "a\, b\nc" gives "a, b c". A backslash at the very end is
// kept.
std::string UnescapeVCard(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' || next == 'N' ? ' ' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

std::string MailProfilesPath()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/quorin/mail-profiles.ini";
}

// Each [name] line starts a profile, and the key lines after it fill that profile. Keys before the
// first section, unknown keys and lines without = are ignored; a repeated key overwrites the
// earlier value.
std::vector<LocalProfile> ReadMailProfiles()
{
    const std::string path = MailProfilesPath();
    std::string text;
    if (!ReadFile(path, text)) {
        // A missing file is the normal first start and gives one built-in profile with an inbox
        // and an outbox. A file that exists but cannot be read is an error, so that the user's own
        // profiles are not silently replaced by that one.
        if (!fs::exists(path)) {
            const std::string folder = DefaultMailFolder();
            return {{DEFAULT_PROFILE_NAME, folder + "/inbox", "", folder + "/outbox", "", ""}};
        }
        throw CMailSystemError(CMailSystemError::LOGON, path, "cannot read the mail profiles");
    }
    std::vector<LocalProfile> profiles;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Only the name is converted to code page 1252; paths and commands keep the bytes of
            // the file, as the system calls need them.
            profiles.push_back({Utf8ToCp1252(Trim(line.substr(1, line.size() - 2))), "", "", "", "", ""});
            continue;
        }
        // Splits at the first =, so a command may contain more of them: "send = prog --a=b" keeps
        // "prog --a=b".
        const auto equals = line.find('=');
        if (equals == std::string::npos || profiles.empty())
            continue;
        const std::string key = LowerAscii(Trim(line.substr(0, equals)));
        const std::string value = Trim(line.substr(equals + 1));
        LocalProfile& profile = profiles.back();
        // Paths get their ~ replaced, commands do not. As no shell runs them either, a ~ in send
        // or fetch reaches the program unchanged.
        if (key == "inbox")
            profile.inbox = ExpandHome(value);
        else if (key == "send")
            profile.send = value;
        else if (key == "outbox")
            profile.outbox = ExpandHome(value);
        else if (key == "fetch")
            profile.fetch = value;
        else if (key == "address_book")
            profile.addressBook = ExpandHome(value);
    }
    return profiles;
}

// Without a path or a readable file the book is empty, which is not an error. Cards are read in
// two passes: folded lines are joined first, then the properties of each card are gathered between
// begin and end.
std::vector<AddressEntry> ReadAddressBook(const std::string& path)
{
    std::vector<AddressEntry> entries;
    std::string text;
    if (path.empty() || !ReadFile(path, text))
        return entries;
    // Unfold continuation lines first.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The blank that marks a continuation is not part of the value: "FN:ab" followed by " cd"
        // becomes "FN:abcd".
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
    }
    std::string name;
    std::vector<std::string> addresses;
    for (const std::string& card : lines) {
        const auto colon = card.find(':');
        if (colon == std::string::npos)
            continue;
        std::string property = LowerAscii(card.substr(0, colon));
        const std::string value = card.substr(colon + 1);
        // Parameters go first, then the group, so a dot inside a parameter is not taken for the
        // end of a group name: "item1.EMAIL;TYPE=a.b" comes down to "email".
        if (const auto semicolon = property.find(';'); semicolon != std::string::npos)
            property.erase(semicolon);
        if (const auto dot = property.find('.'); dot != std::string::npos)
            property.erase(0, dot + 1); // grouped properties: "item1.email"
        if (property == "begin") {
            name.clear();
            addresses.clear();
        } else if (property == "fn") {
            name = Utf8ToCp1252(UnescapeVCard(value));
        } else if (property == "email") {
            addresses.push_back(Utf8ToCp1252(Trim(UnescapeVCard(value))));
        } else if (property == "end") {
            // Entries are made at the end of the card because the name may follow the addresses. A
            // card with two addresses gives two entries of the same name, and one without a name
            // uses the address instead.
            for (const std::string& address : addresses)
                entries.push_back({name.empty() ? address : name, address});
        }
    }
    return entries;
}

// The address ends up as an argument of the send command, so a leading dash, which would read as
// an option, is refused. So are blanks, control characters and the signs that separate or enclose
// addresses in a list; an @ is required.
bool IsSafeLocalAddress(const std::string& address)
{
    if (address.empty() || address.front() == '-')
        return false;
    for (const char c : address) {
        // As a signed char, a byte above 0x7F would be negative and fail the comparison with 0x20;
        // unsigned, such bytes pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '<' || c == '>' || c == ',' || c == ';')
            return false;
    }
    return address.find('@') != std::string::npos;
}

// Forgets the listing and the address book of the previous profile before anything can fail. A
// profile other than the built-in one must already have its inbox; only new and cur are required,
// since nothing is delivered into the inbox here.
void CLocalMailbox::Open(const LocalProfile& profile, bool fetchNewMail)
{
    m_profile = profile;
    m_listed = false;
    m_ids.clear();
    m_paths.clear();
    m_addressBookRead = false;
    if (profile.name == DEFAULT_PROFILE_NAME) {
        MakeMaildir(profile.inbox);
        MakeMaildir(profile.outbox);
    }
    std::error_code error;
    if (profile.inbox.empty() || !fs::is_directory(fs::path(profile.inbox) / "cur", error) ||
        !fs::is_directory(fs::path(profile.inbox) / "new", error))
        throw CMailSystemError(CMailSystemError::LOGON, profile.name, "no inbox at '" + profile.inbox + "'");
    // Runs before the first listing, so List sees the fetched messages. The empty input closes the
    // command's standard input at once, and a failed fetch makes Open fail.
    if (fetchNewMail && !profile.fetch.empty()) {
        const CommandResult result = RunCommand(SplitCommandLine(profile.fetch), {}, COMMAND_TIMEOUT);
        if (!result.succeeded)
            throw CMailSystemError(CMailSystemError::LOGON, profile.fetch, result.failure);
    }
}

void CLocalMailbox::Scan()
{
    m_ids.clear();
    m_paths.clear();
    std::error_code error;
    for (const char* sub : {"new", "cur"}) {
        for (fs::directory_iterator it(fs::path(m_profile.inbox) / sub, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            // Maildir readers pass over names that begin with a dot.
            if (!name.empty() && name[0] != '.') {
                m_ids.push_back(IdOf(name));
                m_paths[m_ids.back()] = it->path().string();
            }
        }
    }
    if (error)
        throw CMailSystemError(CMailSystemError::STORE, m_profile.inbox, error.message());
    std::sort(m_ids.begin(), m_ids.end(), ArrivedBefore);
    // Set last, so a scan that threw is repeated by the next List.
    m_listed = true;
}

// The listing is a snapshot: messages that arrive later do not appear until the mailbox is opened
// again. The reference is to the member that Delete shortens, so copy the list before deleting in
// a loop over it.
const std::vector<std::string>& CLocalMailbox::List()
{
    if (!m_listed)
        Scan();
    return m_ids;
}

std::vector<std::string> CLocalMailbox::ListUnread()
{
    std::vector<std::string> unread;
    for (const std::string& id : List())
        if (IsUnread(id))
            unread.push_back(id);
    return unread;
}

// Tries the remembered path first, then new/, where the file name is the bare id, and at last goes
// through cur/. The search is needed because another mail program may have moved or renamed the
// file since the listing.
std::string CLocalMailbox::PathOf(const std::string& id)
{
    std::error_code error;
    const fs::path inbox(m_profile.inbox);
    // An id is a single file name; with a slash in it, it could lead out of the inbox.
    if (id.empty() || id.find('/') != std::string::npos)
        throw CMailSystemError(CMailSystemError::NOT_FOUND, m_profile.inbox, "no message '" + id + "'");
    // The entry itself, not what it points to: a dangling link is still a message of the inbox, one that cannot be
    // read.
    const auto present = [&error](const fs::path& path) { return fs::exists(fs::symlink_status(path, error)); };
    if (const auto known = m_paths.find(id); known != m_paths.end() && present(known->second))
        return known->second;
    if (present(inbox / "new" / id))
        return (inbox / "new" / id).string();
    // The flags at the end of the name are not known, so each name is cut down to its id and
    // compared.
    for (fs::directory_iterator it(inbox / "cur", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IdOf(name) == id)
            return it->path().string();
    }
    throw CMailSystemError(CMailSystemError::NOT_FOUND, m_profile.inbox, "no message '" + id + "'");
}

CLocalMailbox::Message CLocalMailbox::Read(const std::string& id, bool withAttachments)
{
    const std::string path = PathOf(id);
    std::string bytes;
    if (!ReadFile(path, bytes))
        throw CMailSystemError(CMailSystemError::NOT_FOUND, path, std::strerror(errno));
    Message message;
    message.mail = DecodeMime(bytes, withAttachments);
    message.unread = path.find("/new/") != std::string::npos ||
                     FlagsOf(fs::path(path).filename().string()).find('S') == std::string::npos;
    struct stat info
    {
    };
    // The file's modification time serves as the time of receipt; if it cannot be had, received
    // keeps its initial value.
    if (stat(path.c_str(), &info) == 0)
        message.received = info.st_mtime;
    return message;
}

// Uses the same test as Read but without opening the file. A message counts as read when its path
// has no "/new/" and its flags contain S: "cur/100.a:2,FS" is read, "cur/100.a:2,F" is not.
bool CLocalMailbox::IsUnread(const std::string& id)
{
    const std::string path = PathOf(id);
    return path.find("/new/") != std::string::npos ||
           FlagsOf(fs::path(path).filename().string()).find('S') == std::string::npos;
}

// Changes the flag by renaming the file; other flags are kept. Marking "cur/100.a:2,FS" unread
// gives "cur/100.a:2,F". The target is in cur/ even for an unread message, so "new/100.a" marked
// unread becomes "cur/100.a:2,".
void CLocalMailbox::SetUnread(const std::string& id, bool unread)
{
    const std::string path = PathOf(id);
    std::string flags = FlagsOf(fs::path(path).filename().string());
    // Removed in both cases, so that S is not doubled when the message was read already.
    flags.erase(std::remove(flags.begin(), flags.end(), 'S'), flags.end());
    if (!unread)
        flags += 'S';
    // Maildir wants the flags in ASCII order.
    std::sort(flags.begin(), flags.end());
    const std::string target = m_profile.inbox + "/cur/" + id + ":2," + flags;
    if (target != path && std::rename(path.c_str(), target.c_str()) != 0)
        throw CMailSystemError(CMailSystemError::STORE, path, std::strerror(errno));
    // Without this the remembered path would point to the old name, and the next PathOf would have
    // to search cur/.
    m_paths[id] = target;
}

void CLocalMailbox::Delete(const std::string& id)
{
    const std::string path = PathOf(id);
    // The file goes first; if that fails, the listing still shows the message.
    if (std::remove(path.c_str()) != 0)
        throw CMailSystemError(CMailSystemError::STORE, path, std::strerror(errno));
    m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), id), m_ids.end());
    m_paths.erase(id);
}

// Read on first use and kept until the next Open, even when the file was missing and the book is
// empty.
const std::vector<AddressEntry>& CLocalMailbox::AddressBook()
{
    if (!m_addressBookRead) {
        m_addressBook = ReadAddressBook(m_profile.addressBook);
        m_addressBookRead = true;
    }
    return m_addressBook;
}

// Strips what may surround the text, then takes it as an address if it contains an @ and as a name
// from the address book otherwise. resolved is written only when the result is RESOLVED.
CLocalMailbox::Resolution CLocalMailbox::Resolve(const std::string& text, AddressEntry& resolved)
{
    std::string wanted = Trim(text);
    if (wanted.size() >= 2 && wanted.front() == '[' && wanted.back() == ']')
        wanted = Trim(wanted.substr(1, wanted.size() - 2));
    // Drops a short prefix such as "SMTP:", whose colon is at position 4. A colon beyond position
    // 8 is taken as part of the text.
    if (const auto colon = wanted.find(':'); colon != std::string::npos && colon <= 8)
        wanted = Trim(wanted.substr(colon + 1));
    if (wanted.find_first_of("\r\n") != std::string::npos)
        return Resolution::UNKNOWN;
    // Keeps what is between the angle brackets. For "N <abc>" open is 2 and the size 7, so 3
    // characters from position 3 are taken.
    if (const auto open = wanted.find('<'); open != std::string::npos && wanted.back() == '>')
        wanted = wanted.substr(open + 1, wanted.size() - open - 2);
    if (wanted.find('@') != std::string::npos) {
        if (!IsSafeLocalAddress(wanted))
            return Resolution::UNKNOWN;
        // A typed address needs no entry in the book and then serves as its own name. If the book
        // has it, the entry's name is used, the last one when there are several; the address stays
        // as typed.
        resolved = {wanted, wanted};
        for (const AddressEntry& entry : AddressBook())
            if (LowerAscii(entry.address) == LowerAscii(wanted))
                resolved.name = entry.name;
        return Resolution::RESOLVED;
    }
    const std::string lower = LowerAscii(wanted);
    if (lower.empty())
        return Resolution::UNKNOWN;
    // Whole names are tried before beginnings. With "Sales" and "Sales East" in the book, "sales"
    // finds the first one, while "sal" fits both and is ambiguous. A name with two addresses is
    // ambiguous as well, since it has two entries.
    for (const bool whole : {true, false}) {
        std::vector<const AddressEntry*> found;
        for (const AddressEntry& entry : AddressBook()) {
            const std::string name = LowerAscii(entry.name);
            if (whole ? name == lower : name.rfind(lower, 0) == 0)
                found.push_back(&entry);
        }
        if (found.size() > 1)
            return Resolution::AMBIGUOUS;
        if (found.size() == 1) {
            if (!IsSafeLocalAddress(found[0]->address))
                return Resolution::UNKNOWN;
            resolved = *found[0];
            return Resolution::RESOLVED;
        }
    }
    return Resolution::UNKNOWN;
}

// The send command has precedence; the outbox is used only when the profile names no command. The
// message is composed in full before either is touched, so an unreadable attachment stops it
// without a partial delivery.
void CLocalMailbox::Send(const OutgoingMail& mail)
{
    if (!IsSafeLocalAddress(mail.toAddress))
        throw CMailSystemError(CMailSystemError::SEND, mail.toAddress, "not an address");
    const ComposedMail composed = ComposeMime(mail);
    // Zero or more is the index of the attachment that could not be read, which gives the path for
    // the error.
    if (composed.unreadableAttachment >= 0)
        throw CMailSystemError(CMailSystemError::ATTACHMENT, mail.attachments[composed.unreadableAttachment].path,
                               "cannot read the attachment");
    if (!m_profile.send.empty()) {
        // The words go to the program as separate arguments, with no shell to interpret them, and
        // the message itself arrives on its standard input.
        std::vector<std::string> arguments = SplitCommandLine(m_profile.send);
        // Dots at line starts are content; the recipient was checked not to look like an option.
        arguments.push_back("-i");
        arguments.push_back(mail.toAddress);
        const CommandResult result = RunCommand(arguments, composed.bytes, COMMAND_TIMEOUT);
        if (!result.succeeded)
            throw CMailSystemError(CMailSystemError::SEND, m_profile.send, result.failure);
        return;
    }
    if (m_profile.outbox.empty())
        throw CMailSystemError(CMailSystemError::SEND, m_profile.name, "the profile has neither send nor outbox");
    Deliver(m_profile.outbox, composed.bytes);
}
