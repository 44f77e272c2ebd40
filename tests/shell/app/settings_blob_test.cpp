/*
 * Checks how the application settings travel between a CQuorinApp and the single byte value
 * Quorin/Prefs. The value holds a two-byte schema number, the form preferences, the poll settings
 * and, in schema 5, the FTP settings, one directly after the other. Store puts a blob in place for
 * LoadSettings to turn into fields, and Stored fetches what SaveSettings wrote, so reader and
 * writer are both held against bytes laid out by hand. Older, absent and damaged values and a
 * failing write are covered too.
 */
#include "shell/app/quorin_app.h"

#include "foundation/serialization.h"
#include "platform/core/data_protection.h"
#include "tests/support/notifications.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The application settings as the program reads them; every test has a home of its own.
class SettingsBlob : public ::testing::Test
{
protected:
    // setPath is process-wide and affects only QSettings objects made later, so it has to run
    // before a test touches the settings. m_home is already built when this body runs.
    SettingsBlob()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_home / "config"));
    }

    static void Store(const Bytes& bytes)
    {
        QSettings settings("Kestrane: Quorin", "Quorin");
        settings.setValue("Quorin/Prefs", QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // A missing key and an empty value both come back as an empty vector. Converting char to
    // uint8_t is modulo 256, so bytes from 0x80 up, such as 0xE0, keep their value.
    static Bytes Stored()
    {
        const QByteArray value = QSettings("Kestrane: Quorin", "Quorin").value("Quorin/Prefs").toByteArray();
        return Bytes(value.begin(), value.end());
    }
    static void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
    // Takes the preferences part from the program's own serialization, so a change to the CPrefs
    // format changes the expected bytes as well. Only the parts around it are pinned by hand.
    static Bytes DefaultPrefsImage()
    {
        CPrefs prefs;
        return SaveObjectToBytes(prefs);
    }

    CTempHome m_home;
};

// The poll settings' defaults in their schema 4 record.
const Bytes DEFAULT_POLL_SETTINGS = {
    0x04, 0x00,             // schema
    0x00, 0x00, 0x00, 0x00, // automatic run
    0x01, 0x00, 0x00, 0x00, // send mail
    0x02, 0x00, 0x00, 0x00, // read flags: unread
    0x00, 0x00, 0x00, 0x00, // interval
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // window
    0x01, 0x00, 0x00, 0x00,                                                                         // guess the form
    0x3C, 0x00, 0x00, 0x00,                                                                         // match rate 60
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // reserved
    0x00,                                                                                           // reserved string
    0x00, 0x00, 0x00, 0x00,                                                                         // automatic upload
    0x01, 0x00, 0x00, 0x00,                                                                         // download mail
};

TEST_F(SettingsBlob, DefaultsAreWrittenAsTheseBytes)
{
    CQuorinApp app;
    ASSERT_TRUE(app.SaveSettings());

    // The schema is little-endian: 0x05, 0x00 reads as 5. The parts must be appended in the order
    // SaveSettings writes them, since no marker separates them.
    Bytes expected = {0x05, 0x00};
    Append(expected, DefaultPrefsImage());
    Append(expected, DEFAULT_POLL_SETTINGS);
    Append(expected, {0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}); // last upload: not yet
    Append(expected, {0x00, 0x00, 0x00, 0x00, 0x00});                   // five empty FTP texts
    EXPECT_EQ(Stored(), expected);
}

// Each value checked here differs from its default, so a field that LoadSettings skipped or read
// at the wrong offset would show.
TEST_F(SettingsBlob, ReadsEveryField)
{
    Bytes blob = {0x05, 0x00};
    CPrefs prefs;
    prefs.m_formTitle = "Staff survey";
    Append(blob, SaveObjectToBytes(prefs));
    Append(blob, {
                     0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // schema, run, no sending
                     0x03, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,             // read and unread, 15 minutes
                     0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,             // window left, top
                     0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,             // right, bottom
                     0x00, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00,             // no guessing, 75 percent
                     0x07, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, // reserved
                     0x01, 'x',                                                              // reserved string
                     0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // upload, no download
                 });
    // The first four bytes are the date's status, 0 here against 1 for the unset date of the
    // defaults. The other eight are the little-endian double 0x40E566E000000000, or 43831: the
    // days from 30 December 1899 to 1 January 2020.
    Append(blob, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x66, 0xE5, 0x40}); // 1 January 2020
    Append(blob, {0x05, '/', 'r', 'e', 'p', '/'});
    Append(blob, {0x09, 'w', 'e', 'b', '.', 'e', 'x', 'a', 'm', 'p'});
    Append(blob, {0x04, 'a', 'n', 'n', 'e'});
    Append(blob, {0x06, 's', 'e', 'c', 'r', 'e', 't'}); // a plain password of an earlier version
    Append(blob, {0x04, 'w', 'w', 'w', '/'});
    Store(blob);

    CNotifications boxes;
    CQuorinApp app;
    app.LoadSettings();
    EXPECT_TRUE(boxes.m_boxes.empty());

    EXPECT_EQ(app.m_defaultPrefs.m_formTitle, "Staff survey");
    const CPollSettings& poll = app.m_pollSettings;
    EXPECT_TRUE(poll.m_bAutoRun);
    EXPECT_FALSE(poll.m_bSendMail);
    EXPECT_EQ(poll.m_readFlags, 3);
    EXPECT_EQ(poll.m_nInterval, 15);
    EXPECT_EQ(poll.m_rcWindow.left, 1);
    EXPECT_EQ(poll.m_rcWindow.bottom, 4);
    EXPECT_FALSE(poll.m_bGuessForm);
    EXPECT_EQ(poll.m_nMatchRate, 75);
    EXPECT_EQ(poll.m_nReserved3, 9);
    EXPECT_EQ(poll.m_strReserved, "x");
    EXPECT_TRUE(poll.m_bAutoFtp);
    EXPECT_FALSE(poll.m_bDownloadMail);

    const CFtpSettings& ftp = app.m_ftpSettings;
    EXPECT_EQ(ftp.m_lastFtpUpload, CDateTime::FromParts(2020, 1, 1));
    EXPECT_EQ(ftp.m_ftpLocalPath, "/rep/");
    EXPECT_EQ(ftp.m_ftpHost, "web.examp");
    EXPECT_EQ(ftp.m_ftpUser, "anne");
    EXPECT_EQ(ftp.m_ftpPassword, "secret");
    EXPECT_EQ(ftp.m_ftpDirectory, "www/");

    // Written back, the password is protected and reads as before.
    ASSERT_TRUE(app.SaveSettings());
    const Bytes stored = Stored();
    EXPECT_EQ(std::search(stored.begin(), stored.end(), std::begin("secret"), std::end("secret") - 1), stored.end());
    // A second application object has none of the first one's fields, so the password must come
    // from the blob. The directory follows it there and reads correctly only if the protected
    // password was consumed to its exact length.
    CQuorinApp again;
    again.LoadSettings();
    EXPECT_EQ(again.m_ftpSettings.m_ftpPassword, "secret");
    EXPECT_EQ(again.m_ftpSettings.m_ftpDirectory, "www/");
}

TEST_F(SettingsBlob, OlderRecordsKeepTheDefaultsTheyLack)
{
    // Application schema 4 (no FTP settings) with poll settings of schema 1 (no sending, upload or download
    // flags).
    Bytes blob = {0x04, 0x00};
    Append(blob, DefaultPrefsImage());
    // Three flags of four bytes each are absent, so this record takes 51 bytes where the schema 4
    // defaults take 63. Read by the newer layout, the read flags would land in the send flag.
    Append(blob, {
                     0x01, 0x00, 0x01, 0x00, 0x00, 0x00,             // schema 1, automatic run
                     0x01, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, // read ones, 30 minutes
                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, // window
                     0x01, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00,                               // guess, 80 percent
                     0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reserved
                 });
    Store(blob);

    CNotifications boxes;
    CQuorinApp app;
    // Turned against its default first, so that true after the load is the work of LoadSettings
    // and not left over from the constructor.
    app.m_pollSettings.m_bSendMail = false;
    app.LoadSettings();
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_TRUE(app.m_pollSettings.m_bAutoRun);
    EXPECT_EQ(app.m_pollSettings.m_readFlags, 1);
    EXPECT_EQ(app.m_pollSettings.m_nMatchRate, 80);
    EXPECT_TRUE(app.m_pollSettings.m_bSendMail) << "an older record reads as sending";
    EXPECT_FALSE(app.m_pollSettings.m_bAutoFtp);
    EXPECT_TRUE(app.m_pollSettings.m_bDownloadMail);
    EXPECT_TRUE(app.m_ftpSettings.m_ftpHost.empty());

    ASSERT_TRUE(app.SaveSettings());
    const Bytes stored = Stored();
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], 0x05) << "the next exit writes the current schema";
}

TEST_F(SettingsBlob, MissingOrDamagedBlobStartsWithDefaults)
{
    const std::string warning = "Unable to locate INI settings (Normal for first time users).  Using default values";
    Bytes truncated = {0x05, 0x00};
    Append(truncated, DefaultPrefsImage());
    // The poll record stops after two of the four bytes of its first flag, so the data runs out in
    // the middle of a field.
    Append(truncated, {0x04, 0x00, 0x01, 0x00});
    Bytes newer = {0x06, 0x00};
    Append(newer, DefaultPrefsImage());

    const struct
    {
        const char* why;
        // No value removes the key, while an empty vector stores a value of zero length. Only the
        // second makes the reader start and fail, which adds a box before the warning.
        std::optional<Bytes> blob;
        std::vector<std::string> texts;
    } cases[] = {
        {"first start", std::nullopt, {warning}},
        {"empty", Bytes{}, {"CArchiveException Exception Code 3.", warning}},
        {"cut short", truncated, {"CArchiveException Exception Code 3.", warning}},
        {"newer schema", newer, {"CArchiveException Exception Code 7.", warning}},
    };
    for (const auto& c : cases) {
        if (c.blob)
            Store(*c.blob);
        else
            QSettings("Kestrane: Quorin", "Quorin").remove("Quorin/Prefs");

        CNotifications boxes;
        CQuorinApp app;
        // Plays the part of settings already in memory. An empty title after the load shows that
        // the defaults are put back when nothing usable was read.
        app.m_defaultPrefs.m_formTitle = "changed";
        app.LoadSettings();
        std::vector<std::string> texts;
        for (const auto& box : boxes.m_boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.texts) << c.why;
        ASSERT_FALSE(boxes.m_boxes.empty());
        EXPECT_EQ(boxes.m_boxes.back().type, MB_ICONEXCLAMATION | MB_HELP) << c.why;
        EXPECT_EQ(boxes.m_boxes.back().helpContext, 10001u) << c.why;
        EXPECT_TRUE(app.m_defaultPrefs.m_formTitle.empty()) << c.why;
    }
}

TEST_F(SettingsBlob, AFailedWriteIsReportedAndKeepsTheOldValue)
{
    CQuorinApp app;
    ASSERT_TRUE(app.SaveSettings());
    const Bytes before = Stored();

    // The settings file cannot be replaced when its folder is a file.
    const std::string folder = m_home / "config/Kestrane: Quorin";
    std::filesystem::rename(folder, m_home / "saved");
    std::ofstream(folder) << "in the way";

    CNotifications boxes;
    // Makes the rejected blob differ from the saved one; with equal values the last comparison
    // would pass even if the write had gone through.
    app.m_pollSettings.m_nInterval = 99;
    EXPECT_FALSE(app.SaveSettings());
    ASSERT_EQ(boxes.m_boxes.size(), 1u);
    EXPECT_EQ(boxes.m_boxes[0].text, "Problem saving prefs(2).");
    EXPECT_EQ(boxes.m_boxes[0].type, MB_ICONEXCLAMATION | MB_HELP);
    EXPECT_EQ(boxes.m_boxes[0].helpContext, 10002u);

    // The plain file has to go first, because a directory cannot be renamed onto a file.
    std::filesystem::remove(folder);
    std::filesystem::rename(m_home / "saved", folder);
    EXPECT_EQ(Stored(), before);
}

} // namespace
