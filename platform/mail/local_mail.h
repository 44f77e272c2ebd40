#pragma once
// The local mail system, which the four MAPI-style transports face: profiles read from
// $XDG_CONFIG_HOME/quorin/mail-profiles.ini, each with an inbox Maildir, a sendmail-compatible "send" command or
// else an "outbox" Maildir, an optional "fetch" command and an optional vCard "address_book". Without that file
// there is one profile, "Local Folders (no delivery)", with inbox and outbox under $XDG_DATA_HOME/quorin/mail.
// Commands run without a shell; a failing one is a failure.

#include "platform/core/exceptions.h"
#include "platform/mail/mime_compose.h"
#include "platform/mail/mime_decode.h"

#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

class CMailSystemError : public CException
{
public:
    enum Kind
    {
        // The profile is unknown or its inbox cannot be opened.
        LOGON,
        // The message is no longer in the inbox.
        NOT_FOUND,
        // A command or the outbox refused the message.
        SEND,
        // An attachment's file could not be read.
        ATTACHMENT,
        // Reading or changing the inbox failed.
        STORE,
    };
    CMailSystemError(Kind kind, std::string source, std::string description)
        : CException(description), m_kind(kind), m_source(std::move(source)), m_description(std::move(description))
    {
    }
    const char* ClassName() const noexcept override { return "CMailSystemError"; }

    Kind m_kind;
    // What failed: a profile name, a folder, a command.
    std::string m_source;
    std::string m_description;
};

struct LocalProfile
{
    std::string name;
    std::string inbox;
    std::string send;
    std::string outbox;
    std::string fetch;
    std::string addressBook;
};

extern const char* const DEFAULT_PROFILE_NAME;

std::string MailProfilesPath();
// The profiles in the file's order; the default profile when there is no file. Throws LOGON for an unreadable file.
std::vector<LocalProfile> ReadMailProfiles();

// One address of the address book; texts in Windows-1252.
struct AddressEntry
{
    std::string name;
    std::string address;
};

// The entries of a vCard file, one for each address of each card; empty when there is no file.
std::vector<AddressEntry> ReadAddressBook(const std::string& path);

// True when an address can be handed to a command or a header as it is.
bool IsSafeLocalAddress(const std::string& address);

class CLocalMailbox
{
public:
    struct Message
    {
        DecodedMail mail;
        bool unread = false;
        // When the message arrived in the inbox.
        std::time_t received = 0;
    };
    enum class Resolution
    {
        RESOLVED,
        UNKNOWN,
        AMBIGUOUS,
    };

    // Opens the profile's inbox (making the default profile's folders) and runs its fetch command when asked.
    void Open(const LocalProfile& profile, bool fetchNewMail);
    const LocalProfile& Profile() const { return m_profile; }

    // The ids of the inbox's messages in the order they arrived, as they were when the inbox was opened or last
    // listed; deletions made since are left out.
    const std::vector<std::string>& List();
    std::vector<std::string> ListUnread();
    // Reads without changing the message's flags. Throws NOT_FOUND.
    Message Read(const std::string& id, bool withAttachments);
    bool IsUnread(const std::string& id);
    void SetUnread(const std::string& id, bool unread);
    void Delete(const std::string& id);

    // A name of the address book or an address (also "TYPE:address" or "[...]") to one address.
    Resolution Resolve(const std::string& text, AddressEntry& resolved);
    const std::vector<AddressEntry>& AddressBook();

    // Hands a composed message to the profile's send command, or else stores it in its outbox.
    void Send(const OutgoingMail& mail);

private:
    std::string PathOf(const std::string& id);
    void Scan();

    LocalProfile m_profile;
    std::vector<std::string> m_ids;
    // Where each message was last seen, so that a large inbox is not searched for every message.
    std::unordered_map<std::string, std::string> m_paths;
    bool m_listed = false;
    std::vector<AddressEntry> m_addressBook;
    bool m_addressBookRead = false;
};
