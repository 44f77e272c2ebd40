/*
 * Checks the stored form of the settings byte by byte: the defaults, the reading of older schemas,
 * the refusal of newer or cut data, and copying. Image writes a settings record by hand with a
 * chosen schema number for each part, while Store and Load run the real Serialize in its two
 * directions. Comparing two byte strings then stands for comparing the stored fields one by one.
 * Change moves the settings away from their defaults, so that a value wrongly reset or left behind
 * shows up.
 */
#include "engine/document/prefs.h"
#include "tests/engine/model/archive_bytes.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The three notes are spelled out here and not taken from the settings code, so a changed default
// wording fails the tests. The placeholders in square brackets are stored as they stand.
const char* const OUTGOING_NOTE = "Please take a moment to complete and return this form to [EMAIL]\r\n\r\nIt is very "
                                  "important that you return the entire text of this message.\r\n\r\nThank You.";
const char* const REMINDER_NOTE =
    "This is the [REMINDER] reminder that you complete the following information.  If you have already sent us the "
    "message please ignore this request.\r\n\r\nPlease take a moment to complete and return this form to "
    "[EMAIL].\r\n\r\nIt is very important that you return the entire text of this message.\r\n\r\nThanks!";
// The two blanks before [EMAIL] belong to the text, which is compared byte for byte.
const char* const VERIFICATION_NOTE =
    "To ensure accuracy we have enclosed a copy of the form you recently sent us.\r\n\r\nIf everything is correct do "
    "nothing, otherwise please make corrections and return the form to  [EMAIL]\r\n\r\nThanks!";

// Which schema each part of a hand-made settings image has, and the values of the parts that older
// schemas lack.
struct Image
{
    // The schema numbers start at the newest that the settings accept for each part; the refusal
    // test takes each of them plus one as too new.
    std::uint16_t prefs = 7;
    std::uint16_t www = 3;
    std::uint16_t api = 1;
    std::uint16_t reserved = 1;
    std::uint16_t mail = 3;
    std::uint16_t outgoing = 1;
    std::uint16_t reminder = 1;
    std::uint16_t status = 1;
    std::uint16_t verification = 2;
    std::uint16_t messageTemplate = 1;

    // lastPage is written under every schema. The other values reach the bytes only from a certain
    // schema on: a title set while prefs is 2 is left out by Build.
    std::int16_t lastPage = 0;
    std::string title;
    std::string reservedText;
    std::string location;
    bool attach = true;
    std::int32_t mailValue = 1;
    bool noWebVerification = true;

    // The defaults, laid out as the settings are stored.
    Bytes Build() const
    {
        CArchiveBytes out;
        out.U16(prefs);
        // Schemas below 5 carry one more number here. A reader that did not skip it would take
        // 12345 for the last page and lose its place in everything that follows.
        if (prefs < 5)
            out.I32(12345);
        out.U16(static_cast<std::uint16_t>(lastPage));
        if (prefs >= 3)
            out.Str(title);
        if (prefs >= 4)
            out.Str(reservedText);
        if (prefs >= 6)
            out.Str(location);
        // Settings of schema 6 or below have no web part at all, so after loading them the web
        // section has to show its defaults.
        if (prefs >= 7) {
            out.U16(www).I32(1).I32(0).Str(DEFAULT_RELAY_URL).Str("");
            // Only schema 1 of the web part lacks this flag; schemas 2 and 3 are laid out alike
            // here.
            if (www >= 2)
                out.I32(attach ? 1 : 0);
        }
        out.U16(api).I32(1).I32(1).Str("").Str("").I32(0);
        out.U16(reserved).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0);
        // The mail settings: schema 2 and eight empty texts.
        out.U16(mail).U16(2);
        for (int i = 0; i < 8; ++i)
            out.Str("");
        out.I32(1);
        if (mail >= 2)
            out.I32(0);
        if (mail >= 3)
            out.I32(mailValue);
        // The 5 and 65 are the tab size and the width that StartWithTheDefaults also checks by
        // name; the 86400 and 2 of the reminder are its interval and its highest number of
        // reminders.
        out.U16(outgoing).Append(Template("[FORMTITLE] Initial Request", OUTGOING_NOTE));
        out.I32(1).I32(5).I32(65).I32(1).I32(0).I32(0);
        out.U16(reminder).Append(Template("[FORMTITLE] [REMINDER] Reminder", REMINDER_NOTE));
        out.I32(1).I32(86400).I32(2).I32(1);
        out.U16(status).Append(Template("Quorin Status Report", "")).I32(1).Str("").Str("").I32(0).I32(0).I32(0);
        out.U16(verification).Append(Template("[FORMTITLE] Verification", VERIFICATION_NOTE)).I32(1).I32(1);
        if (verification >= 2)
            out.I32(noWebVerification ? 1 : 0);
        return out.Bytes();
    }

    // Four sections store such a block, so raising messageTemplate changes the schema number in
    // four places, of which the reader meets the outgoing one first. The note is written before
    // the subject, the reverse of the parameters.
    CArchiveBytes Template(std::string_view subject, std::string_view note) const
    {
        CArchiveBytes out;
        out.U16(messageTemplate).I32(1).I32(1).Str(note).I32(0).Str(subject);
        return out;
    }
};

// An archive made without bytes makes Serialize write; one made from bytes, as in Load, makes it
// read.
Bytes Store(CPrefs& prefs)
{
    CArchive archive;
    prefs.Serialize(archive);
    return archive.Bytes();
}

void Load(CPrefs& prefs, const Bytes& bytes)
{
    CArchive archive(bytes);
    prefs.Serialize(archive);
    // Bytes left over would mean that Serialize and the image disagree about the layout, even if
    // every read succeeded.
    EXPECT_EQ(archive.Remaining(), 0u);
}

// Settings that differ from the defaults everywhere.
void Change(CPrefs& prefs)
{
    prefs.m_lastPage = 4;
    prefs.m_formTitle = "Staff survey";
    prefs.m_reserved = "r";
    prefs.m_localReportLocation = "reports/staff.htm";
    // Pointers to the common base let one loop clear the flag in all eight sections.
    CPrefsSection* sections[] = {&prefs.m_status,   &prefs.m_www, &prefs.m_reminder, &prefs.m_verification,
                                 &prefs.m_outgoing, &prefs.m_api, &prefs.m_mail,     &prefs.m_reservedSection};
    for (CPrefsSection* section : sections)
        section->m_bUseDefault = false;
    prefs.m_status.m_template.m_body = "status";
    // Later elements of the arrays are changed, not the first, so that storing just one element
    // would be noticed.
    prefs.m_status.m_strings[1] = "s2";
    prefs.m_status.m_values[2] = 3;
    prefs.m_www.m_value = 8;
    prefs.m_www.m_cgiUrl = "https://relay.example/cgi-bin/quorin-relay";
    prefs.m_www.m_cgiRedirect = "https://example/thanks";
    prefs.m_www.m_bAttachWebForm = false;
    prefs.m_reminder.m_interval = 60;
    prefs.m_reminder.m_maxReminders = 7;
    prefs.m_reminder.m_bAutomatic = false;
    prefs.m_reminder.m_template.m_subject = "Again";
    prefs.m_verification.m_bActive = false;
    prefs.m_verification.m_bNoWebVerification = false;
    prefs.m_verification.m_template.m_bPreview = true;
    prefs.m_outgoing.m_tabSize = 8;
    prefs.m_outgoing.m_width = 72;
    prefs.m_outgoing.m_bFixedFont = false;
    prefs.m_outgoing.m_bAutoWrap = true;
    prefs.m_outgoing.m_bTabsToSpaces = true;
    prefs.m_outgoing.m_template.m_bFormIncluded = false;
    prefs.m_reservedSection.m_values[4] = 5;
    prefs.m_api.m_value = 0;
    prefs.m_api.m_path = "/usr/bin/report";
    prefs.m_api.m_parameters = "-q";
    prefs.m_api.m_runEvery = RUN_EVERY_HOUR;
    prefs.m_mail.m_reserved = 2;
    prefs.m_mail.m_value = 0;
    prefs.m_mail.m_mail.m_mailSystem = "SMTP/POP";
    prefs.m_mail.m_mail.m_address = "survey@example.org";
}

} // namespace

TEST(Prefs, StartWithTheDefaults)
{
    CPrefs prefs;
    // The byte comparison covers the stored fields at once; the checks by name after it tie places
    // in the image to members.
    EXPECT_EQ(Store(prefs), Image().Build());

    EXPECT_EQ(prefs.m_outgoing.m_template.m_subject, "[FORMTITLE] Initial Request");
    EXPECT_EQ(prefs.m_outgoing.m_template.m_body, OUTGOING_NOTE);
    EXPECT_EQ(prefs.m_reminder.m_template.m_body, REMINDER_NOTE);
    EXPECT_EQ(prefs.m_verification.m_template.m_body, VERIFICATION_NOTE);
    EXPECT_EQ(prefs.m_status.m_template.m_subject, "Quorin Status Report");
    EXPECT_TRUE(prefs.m_status.m_template.m_bKeyIncluded);
    EXPECT_FALSE(prefs.m_status.m_template.m_bPreview);
    EXPECT_EQ(prefs.m_reminder.m_interval, 86400);
    EXPECT_EQ(prefs.m_outgoing.m_tabSize, 5);
    EXPECT_EQ(prefs.m_outgoing.m_width, 65);
    EXPECT_EQ(prefs.m_api.m_value, 1);
    EXPECT_EQ(prefs.m_mail.m_value, 1);
    EXPECT_TRUE(prefs.m_www.m_bAttachWebForm);
    // Counts on the section numbers running without a gap from PREFS_STATUS to PREFS_WWW, since
    // GetSection gives null for an unknown number.
    for (int section = PREFS_STATUS; section <= PREFS_WWW; ++section)
        EXPECT_TRUE(prefs.GetSection(section)->m_bUseDefault) << section;

    // A fresh object could have its defaults from elsewhere. Changing everything first shows that
    // SetDefaults itself puts each value back, the use-defaults flags included.
    Change(prefs);
    prefs.SetDefaults();
    EXPECT_EQ(Store(prefs), Image().Build());
}

TEST(Prefs, FindSectionsByNumber)
{
    CPrefs prefs;
    EXPECT_EQ(prefs.GetSection(PREFS_STATUS), &prefs.m_status);
    EXPECT_EQ(prefs.GetSection(PREFS_REMINDER), &prefs.m_reminder);
    EXPECT_EQ(prefs.GetSection(PREFS_VERIFICATION), &prefs.m_verification);
    EXPECT_EQ(prefs.GetSection(PREFS_OUTGOING), &prefs.m_outgoing);
    EXPECT_EQ(prefs.GetSection(PREFS_RESERVED), &prefs.m_reservedSection);
    EXPECT_EQ(prefs.GetSection(PREFS_API), &prefs.m_api);
    EXPECT_EQ(prefs.GetSection(PREFS_MAIL), &prefs.m_mail);
    EXPECT_EQ(prefs.GetSection(PREFS_WWW), &prefs.m_www);
    // Numbers outside the range on either side give null, so a caller can test the pointer.
    EXPECT_EQ(prefs.GetSection(8), nullptr);
    EXPECT_EQ(prefs.GetSection(-1), nullptr);
}

TEST(Prefs, RoundTripEveryField)
{
    CPrefs prefs;
    Change(prefs);
    const Bytes stored = Store(prefs);
    CPrefs loaded;
    Load(loaded, stored);
    // Equal bytes alone would miss a field that Serialize skips in both directions, as both
    // strings would lack it. The checks by name below look into the loaded object for that reason.
    EXPECT_EQ(Store(loaded), stored);
    EXPECT_EQ(loaded.m_localReportLocation, "reports/staff.htm");
    EXPECT_EQ(loaded.m_www.m_cgiRedirect, "https://example/thanks");
    EXPECT_EQ(loaded.m_mail.m_mail.m_address, "survey@example.org");
    EXPECT_EQ(loaded.m_api.m_runEvery, RUN_EVERY_HOUR);
    EXPECT_FALSE(loaded.m_verification.m_bNoWebVerification);
}

TEST(Prefs, ReadEveryOlderSchema)
{
    // Each image copies the one before and adds one schema step with its value, so the title "Old"
    // is still there in settings 6. Step 5 brings no value; it only drops the extra number.
    Image v2;
    v2.prefs = 2;
    v2.lastPage = 3;
    Image v3 = v2;
    v3.prefs = 3;
    v3.title = "Old";
    Image v4 = v3;
    v4.prefs = 4;
    v4.reservedText = "r";
    Image v5 = v4;
    v5.prefs = 5;
    Image v6 = v5;
    v6.prefs = 6;
    v6.location = "old.htm";
    Image oldSections;
    oldSections.www = 1;
    oldSections.mail = 2;
    oldSections.verification = 1;
    Image mail1;
    mail1.mail = 1;
    // The values that an older part lacks, written into the current one, must not come back.
    Image current;
    // All three differ from the defaults that the older images fall back to, which proves that
    // they are read from the bytes where the bytes hold them.
    current.attach = false;
    current.mailValue = 9;
    current.noWebVerification = false;

    const struct
    {
        const char* why;
        Image image;
        std::string title;
        std::string reserved;
        std::string location;
        bool attach;
        std::int32_t mailValue;
        bool noWebVerification;
    } cases[] = {
        {"settings 2", v2, "", "", "", true, 1, true},
        {"settings 3", v3, "Old", "", "", true, 1, true},
        {"settings 4", v4, "Old", "r", "", true, 1, true},
        {"settings 5", v5, "Old", "r", "", true, 1, true},
        {"settings 6", v6, "Old", "r", "old.htm", true, 1, true},
        {"older sections", oldSections, "", "", "", true, 1, true},
        {"mail 1", mail1, "", "", "", true, 1, true},
        {"current", current, "", "", "", false, 9, false},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so that a field missing from the image shows its default
        // and not what the case before left.
        CPrefs prefs;
        Load(prefs, c.image.Build());
        EXPECT_EQ(prefs.m_lastPage, c.image.lastPage) << c.why;
        EXPECT_EQ(prefs.m_formTitle, c.title) << c.why;
        EXPECT_EQ(prefs.m_reserved, c.reserved) << c.why;
        EXPECT_EQ(prefs.m_localReportLocation, c.location) << c.why;
        EXPECT_EQ(prefs.m_www.m_cgiUrl, DEFAULT_RELAY_URL) << c.why;
        EXPECT_EQ(prefs.m_www.m_bAttachWebForm, c.attach) << c.why;
        EXPECT_EQ(prefs.m_mail.m_value, c.mailValue) << c.why;
        EXPECT_EQ(prefs.m_verification.m_bNoWebVerification, c.noWebVerification) << c.why;
        // The reminder stands behind the parts of varying length, so a wrong skip in one of them
        // would garble this text.
        EXPECT_EQ(prefs.m_reminder.m_template.m_body, REMINDER_NOTE) << c.why;
    }
}

TEST(Prefs, RefuseNewerAndDamagedSettingsWithoutChange)
{
    // The pointer to member raises one schema number at a time while the others stay at their
    // newest values.
    const auto newer = [](std::uint16_t Image::*part, std::uint16_t schema) {
        Image image;
        image.*part = schema;
        return image.Build();
    };
    const Bytes images[] = {
        newer(&Image::prefs, 8),           newer(&Image::www, 4),    newer(&Image::api, 2),
        newer(&Image::reserved, 2),        newer(&Image::mail, 4),   newer(&Image::outgoing, 2),
        newer(&Image::reminder, 2),        newer(&Image::status, 2), newer(&Image::verification, 3),
        newer(&Image::messageTemplate, 2),
    };
    CPrefs prefs;
    // The settings are moved off their defaults first, so that both a half-read image and a reset
    // to the defaults would alter the bytes compared below.
    Change(prefs);
    const Bytes before = Store(prefs);
    for (const Bytes& image : images) {
        CArchive archive(image);
        try {
            prefs.Serialize(archive);
            ADD_FAILURE() << "a newer schema was accepted";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::BAD_SCHEMA);
        }
        // Some refusals come late: with a newer verification part, the parts before it were
        // readable. Even those must not have been taken over.
        EXPECT_EQ(Store(prefs), before);
    }

    const Bytes good = Image().Build();
    // Every proper prefix is tried, from no bytes at all to one byte short, so that a cut falls at
    // each place within each field. The loop stops at the first size that altered the settings,
    // since the later comparisons would fail with it.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        CArchive archive(cut);
        EXPECT_THROW(prefs.Serialize(archive), CArchiveException) << size;
        ASSERT_EQ(Store(prefs), before) << size;
    }
}

TEST(Prefs, CopyAllButTheReportLocation)
{
    CPrefs source;
    Change(source);
    CPrefs target;
    target.m_localReportLocation = "mine.htm";
    target.m_outgoing.m_template.m_bKeyIncluded = false;
    // Assignment leaves two members of the target alone: the report location and the
    // m_bKeyIncluded flag of the outgoing template.
    target = source;
    EXPECT_EQ(target.m_localReportLocation, "mine.htm");
    EXPECT_FALSE(target.m_outgoing.m_template.m_bKeyIncluded);
    // With these two made equal by hand the stored bytes must match, which shows that assignment
    // left out nothing else that is stored. True is the source's value, since Change does not
    // touch that flag.
    target.m_localReportLocation = source.m_localReportLocation;
    target.m_outgoing.m_template.m_bKeyIncluded = true;
    EXPECT_EQ(Store(target), Store(source));

    // A copy has no earlier location to keep, so it starts with an empty one although the source
    // has one.
    const CPrefs copy(source);
    EXPECT_EQ(copy.m_localReportLocation, "");
    EXPECT_EQ(copy.m_formTitle, "Staff survey");

    // Taking a default section over takes its use-defaults flag too.
    const CPrefs defaults;
    target.m_reminder = defaults.m_reminder;
    EXPECT_TRUE(target.m_reminder.m_bUseDefault);
    EXPECT_EQ(target.m_reminder.m_maxReminders, 2);
    target.m_mail = defaults.m_mail;
    EXPECT_TRUE(target.m_mail.m_bUseDefault);
    EXPECT_EQ(target.m_mail.m_mail.m_address, "");
}
