/*
 * Opens and creates SQLite files, runs statements on them and turns typed values into SQLite's
 * storage forms and back. Open and Create wrap the raw handle in a connection first and configure
 * it afterwards, so a failure on the way still closes it. A CStatementUse takes a prepared
 * statement from the connection's cache, is bound, stepped and read, and gives it back reset when
 * it goes out of scope. Table descriptions are read from the schema and kept until its version
 * changes. Texts are Windows-1252 in the program and UTF-8 in SQL and in the file. Fail turns
 * SQLite's result codes into the program's exceptions.
 */
#include "platform/database/sqlite_connection.h"

#include "platform/core/ascii_case.h"
#include "platform/core/codepage.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The error that keeps this process (not its real user) from the access to the file; 0 when it may.
int IsDenied(const std::string& path, int mode)
{
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0 ? errno : 0;
}

// Why the file at the path can't be changed now, as the file system has it (the access of this process, not of
// its real user); empty when nothing keeps it from being changed. The folder counts: the journal is made there.
std::string WhyNotWritable(const std::string& path)
{
    struct stat status
    {
    };
    // This test comes first because a missing file would also fail the access tests below and be
    // reported as one that may not be read.
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "the file is not there; it was deleted or moved away" : std::strerror(errno);
    if (IsDenied(path, R_OK) != 0)
        return "the file may not be read";
    if (const int error = IsDenied(path, W_OK))
        return error == EROFS ? "it lies on a read-only disk" : "the file is read-only";
    const std::size_t slash = path.rfind('/');
    // The folder of "data.db" is ".", that of "/data.db" is "/", and that of "/var/lib/data.db" is
    // "/var/lib". Without the middle case a file in the root would give an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (const int error = IsDenied(folder, W_OK))
        return error == EROFS ? "it lies on a read-only disk" : "its folder is read-only";
    return {};
}

// Used for new files only; an existing one keeps the page size that it was made with. SQLite takes
// only powers of two from 512 to 65536.
constexpr int PAGE_SIZE = 16384;
// How long a statement waits for a file that another program has locked before it fails.
constexpr int BUSY_TIMEOUT_MS = 3000;
// Kibibytes of pages that a connection keeps: the report reads its index once a question, so the index must
// stay in memory between the reads.
constexpr int CACHE_KIB = 32768;
// Statements are kept by their exact text, so values that vary should be bound and not written
// into the SQL; otherwise each value takes an entry of its own and pushes out the ones worth
// keeping.
constexpr std::size_t STATEMENT_CACHE_SIZE = 64;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The sample standard deviation, Null below two values.
struct StdevState
{
    // All zeros must stay the valid starting state: SQLite hands out this memory cleared and no
    // constructor runs. m2 is the sum of the squared distances from the mean.
    std::int64_t count;
    double mean;
    double m2;
};

// Updates count, mean and squared distances one value at a time, so no list of values is kept. For
// 2 and 4: after 2 the mean is 2 and m2 is 0; then delta is 2, the mean becomes 3 and m2 becomes 2
// * (4 - 3) = 2. StdevFinal gives sqrt(2 / 1), about 1.414.
void StdevStep(sqlite3_context* context, int, sqlite3_value** values)
{
    // Unlike the plain type, the numeric type also counts a text such as '12' as a number. Null
    // and other texts are skipped and don't raise the count.
    const int type = sqlite3_value_numeric_type(values[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return;
    // The first call for a group allocates the cleared state; later calls for the same group get
    // the same memory back.
    auto* state = static_cast<StdevState*>(sqlite3_aggregate_context(context, sizeof(StdevState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const double value = sqlite3_value_double(values[0]);
    ++state->count;
    const double delta = value - state->mean;
    state->mean += delta / static_cast<double>(state->count);
    // Uses the distance from the old mean times that from the new one, so the mean must be updated
    // between the two lines.
    state->m2 += delta * (value - state->mean);
}

void StdevFinal(sqlite3_context* context)
{
    // Size 0 asks for the state without making one, so a group in which no value was counted gives
    // a null pointer here.
    auto* state = static_cast<StdevState*>(sqlite3_aggregate_context(context, 0));
    if (!state || state->count < 2) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_double(context, std::sqrt(state->m2 / static_cast<double>(state->count - 1)));
}

std::string Utf8Column(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its length, since this call may convert the value and the length
    // must be that of the UTF-8 form. Taking the length from SQLite keeps a text with a zero byte
    // in it whole. Null becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// True only when the whole text is one number: "12" passes, while "12a", " 12", "+12" and an empty
// text fail. The value may have been changed even when the result is false, as by "12a".
bool ParseInt(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

[[noreturn]] void ConversionError(const CDaoFieldInfo& field)
{
    throw CDaoException(DAO_ERROR_CONVERSION,
                        Sprintf("The value does not fit the type of the field '%s'.", field.m_strName));
}

[[noreturn]] void Overflow(const CDaoFieldInfo& field)
{
    throw CDaoException(DAO_ERROR_OVERFLOW, Sprintf("The number is too large for the field '%s'.", field.m_strName));
}

// A value as a number, for the numeric field types: also a date as its days and a text that is a number.
std::optional<double> NumberOf(const CVariant& value)
{
    if (value.Holds<CDateTime>())
        return value.Get<CDateTime>().GetDays();
    if (value.Holds<std::string>()) {
        const std::string_view text(value.Get<std::string>());
        double number = 0;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. The whole text
        // must be used up: "12.5" gives 12.5, but "12.5 " and "12,5" give nothing.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return number;
    }
    return value.NumberOrFlag();
}

// Gives the text that is stored when a value of another type goes into a text field. Flags and
// dates are handled before the numbers, because NumberOf would turn a date into a count of days.
std::string TextOf(const CVariant& value, const CDaoFieldInfo& field)
{
    if (value.Holds<std::string>())
        return value.Get<std::string>();
    if (value.Holds<bool>())
        return value.Get<bool>() ? "True" : "False";
    if (value.Holds<CDateTime>())
        return value.Get<CDateTime>().Format("%m/%d/%Y %H:%M:%S");
    if (value.Holds<std::int16_t>() || value.Holds<std::int32_t>())
        return Sprintf("%ld", static_cast<long>(*NumberOf(value)));
    // Fifteen digits hide the rounding noise of a double: 0.1 + 0.2 becomes "0.3" and not
    // "0.30000000000000004".
    if (const auto number = NumberOf(value))
        return Sprintf("%.15g", *number);
    ConversionError(field);
}

} // namespace

// The fixed width with the year first makes stored dates sort and compare correctly as plain text.
// A date that can't be split gives an empty string, which BindValue stores as Null.
std::string StoredDate(const CDateTime& date)
{
    const auto parts = date.Split();
    if (!parts)
        return {};
    return Sprintf("%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day, parts->hour, parts->minute,
                   parts->second);
}

// Reads what StoredDate writes, and also a date without a time or with "T" before the time.
// "2024-03-05" and "2024-03-05T06:07:08" are read; "2024-03-05 06:07" is invalid, because a time
// needs its seconds. Text after the nineteenth character, such as a fraction of a second, is
// ignored.
CDateTime DateFromStored(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !ParseInt(text.substr(0, 4), year) ||
        !ParseInt(text.substr(5, 2), month) || !ParseInt(text.substr(8, 2), day))
        return CDateTime::Invalid();
    if (text.size() > 10) {
        if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':' ||
            !ParseInt(text.substr(11, 2), hour) || !ParseInt(text.substr(14, 2), minute) ||
            !ParseInt(text.substr(17, 2), second))
            return CDateTime::Invalid();
    }
    // Only the form has been checked up to here; the numbers go on as they were written, whether
    // or not such a day exists.
    return CDateTime::FromParts(year, month, day, hour, minute, second);
}

// The declared type is where a column's field type is kept, so each name given here must be read
// back by TypeFromDeclared as the same type. Note that a "TEXT" column is a memo, while a text
// field of limited size is a "VARCHAR(n)".
std::string DeclaredType(const CDaoFieldInfo& field)
{
    switch (field.m_nType) {
    case DAO_BOOLEAN:
        return "BOOLEAN";
    case DAO_BYTE:
        return "TINYINT";
    case DAO_INTEGER:
        return "SMALLINT";
    case DAO_LONG:
        return "INTEGER";
    case DAO_CURRENCY:
        return "CURRENCY";
    case DAO_SINGLE:
        return "FLOAT";
    case DAO_DOUBLE:
        return "DOUBLE";
    case DAO_DATE:
        return "DATETIME";
    case DAO_TEXT:
        return Sprintf("VARCHAR(%ld)", static_cast<long>(DaoTextSize(field.m_lSize)));
    case DAO_LONG_BINARY:
        return "BLOB";
    case DAO_MEMO:
        return "TEXT";
    default:
        throw CDaoException(DAO_ERROR_INVALID_FIELD_TYPE,
                            Sprintf("The field '%s' has the unknown type %ld.", field.m_strName, field.m_nType));
    }
}

// Tries exact names first, then parts of names. "varchar(50)" becomes "VARCHAR" with the size 50
// and is matched by "CHAR"; "DECIMAL(10,2)" matches nothing and ends as a double.
std::pair<std::int16_t, std::int32_t> TypeFromDeclared(std::string_view declared)
{
    std::string type = Upper(declared);
    std::int32_t size = 0;
    if (const std::size_t open = type.find('('); open != std::string::npos) {
        int number = 0;
        // The size ends at a comma or a bracket, so "(10,2)" gives 10. A size that is no plain
        // number leaves 0.
        const std::size_t close = type.find_first_of(",)", open);
        if (close != std::string::npos && ParseInt(type.substr(open + 1, close - open - 1), number))
            size = number;
        type = type.substr(0, open);
    }
    // Drops the blank that is left of "VARCHAR (50)" once the bracket is cut off; the exact
    // comparison below would miss a name with a blank at its end.
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    struct Name
    {
        const char* name;
        std::int16_t type;
        std::int32_t size;
    };
    static constexpr Name NAMES[] = {
        {"BOOLEAN", DAO_BOOLEAN, 1}, {"BOOL", DAO_BOOLEAN, 1},     {"BIT", DAO_BOOLEAN, 1},
        {"TINYINT", DAO_BYTE, 1},    {"SMALLINT", DAO_INTEGER, 2}, {"INTEGER", DAO_LONG, 4},
        {"INT", DAO_LONG, 4},        {"BIGINT", DAO_LONG, 4},      {"CURRENCY", DAO_CURRENCY, 8},
        {"MONEY", DAO_CURRENCY, 8},  {"FLOAT", DAO_SINGLE, 4},     {"DOUBLE", DAO_DOUBLE, 8},
        {"REAL", DAO_DOUBLE, 8},     {"DATETIME", DAO_DATE, 8},    {"DATE", DAO_DATE, 8},
        {"TIMESTAMP", DAO_DATE, 8},  {"TEXT", DAO_MEMO, 0},        {"MEMO", DAO_MEMO, 0},
        {"CLOB", DAO_MEMO, 0},       {"BLOB", DAO_LONG_BINARY, 0}, {"", DAO_LONG_BINARY, 0},
    };
    // Exact names have to win over the searches below: "TINYINT" and "SMALLINT" contain "INT" and
    // would otherwise both become DAO_LONG. A name such as "MEDIUMINT" is left to that search.
    for (const Name& name : NAMES)
        if (type == name.name)
            return {name.type, name.size};
    if (type.find("CHAR") != std::string::npos)
        return {DAO_TEXT, DaoTextSize(size)};
    // Any other declared type, by the affinity that SQLite gives it.
    if (type.find("INT") != std::string::npos)
        return {DAO_LONG, 4};
    if (type.find("CLOB") != std::string::npos || type.find("TEXT") != std::string::npos)
        return {DAO_MEMO, 0};
    if (type.find("BLOB") != std::string::npos)
        return {DAO_LONG_BINARY, 0};
    return {DAO_DOUBLE, 8};
}

// The position in fields, or -1 when there is no such field. The case of ASCII letters doesn't
// matter.
int CTableSchema::FindField(std::string_view fieldName) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (EqualIgnoringCase(fields[i].m_strName, fieldName))
            return static_cast<int>(i);
    return -1;
}

int CTableSchema::FindIndex(std::string_view indexName) const
{
    for (std::size_t i = 0; i < indexes.size(); ++i)
        if (EqualIgnoringCase(indexes[i].m_strName, indexName))
            return static_cast<int>(i);
    return -1;
}

// Takes over the handle, which may be null when SQLite could not even allocate one; Fail and the
// destructor both cope with that.
CSqliteConnection::CSqliteConnection(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path))
{
}

CSqliteConnection::~CSqliteConnection()
{
    // The cached statements must go first: sqlite3_close_v2 puts off the real closing while a
    // statement is left, which would keep the file open.
    for (auto& [sql, entry] : m_cache)
        sqlite3_finalize(entry.statement);
    sqlite3_close_v2(m_db);
}

std::unique_ptr<CSqliteConnection> CSqliteConnection::Open(const std::string& path)
{
    struct stat status
    {
    };
    // SQLite reports most of these cases alike as a file that it can't open, so they are told
    // apart here for the sake of a clear error.
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            throw CDaoException(DAO_ERROR_FILE_NOT_FOUND, Sprintf("Could not find the database file '%s'.", path));
        throw CDaoException(DAO_ERROR_CANNOT_OPEN,
                            Sprintf("The database '%s' can't be opened: %s.", path, std::strerror(errno)));
    }
    if (S_ISDIR(status.st_mode))
        throw CDaoException(DAO_ERROR_CANNOT_OPEN, Sprintf("The database '%s' can't be opened: it is a folder.", path));
    sqlite3* db = nullptr;
    // Without the CREATE flag, a file that vanishes after the check above is not made anew. A
    // write-protected file is opened for reading only instead of failing, which NeedsReopening
    // later looks at. NOMUTEX means that two threads must not use the connection at the same time.
    const int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle gets its owner before the result is looked at, since SQLite usually gives one
    // even on failure; it has to supply the message and then be closed.
    std::unique_ptr<CSqliteConnection> connection(new CSqliteConnection(db, path));
    if (result != SQLITE_OK)
        connection->Fail(result);
    connection->Configure(false);
    return connection;
}

std::unique_ptr<CSqliteConnection> CSqliteConnection::Create(const std::string& path)
{
    // O_EXCL makes the check and the making one step, so an existing file is never overwritten,
    // and the file that is deleted on a later failure is one that this call made. SQLite takes the
    // empty file as a new database.
    const int file = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0) {
        if (errno == EEXIST)
            throw CDaoException(DAO_ERROR_DATABASE_EXISTS, Sprintf("The database '%s' already exists.", path));
        if (errno == ENOSPC || errno == EDQUOT)
            throw CDaoException(DAO_ERROR_DISK_FULL,
                                Sprintf("There is not enough space on the disk for the database '%s'.", path));
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            throw CDaoException(DAO_ERROR_READ_ONLY,
                                Sprintf("The database '%s' can't be made: its folder is read-only.", path));
        throw CDaoException(DAO_ERROR_CANNOT_OPEN,
                            Sprintf("The database '%s' can't be made: %s.", path, std::strerror(errno)));
    }
    ::close(file);
    try {
        sqlite3* db = nullptr;
        const int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::unique_ptr<CSqliteConnection> connection(new CSqliteConnection(db, path));
        if (result != SQLITE_OK)
            connection->Fail(result);
        connection->Configure(true);
        return connection;
    } catch (...) {
        ::unlink(path.c_str());
        // The connection went out of scope before the handler was entered, so its handle was
        // closed before the file was removed.
        throw;
    }
}

// Has to run before any other statement on the connection. The order inside counts too: Fail needs
// the extended codes, and the page size must be set before anything is written to a new file.
void CSqliteConnection::Configure(bool fresh)
{
    // With these codes on, a result says which kind of constraint failed or why a file is
    // read-only; Fail depends on that.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
    // Double quotes always name something: a misspelt column is an error, never a string.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A file from elsewhere may hold anything: its schema runs no risky functions and can't be overwritten.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // INNOCUOUS, in the registration below, lets views and triggers go on using stdev although the
    // schema isn't trusted.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    const int result =
        sqlite3_create_function_v2(m_db, "stdev", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   nullptr, StdevStep, StdevFinal, nullptr);
    if (result != SQLITE_OK)
        Fail(result);
    if (fresh)
        Run(Sprintf("PRAGMA page_size=%d", PAGE_SIZE));
    // The one file is the whole backup, and a commit must survive a power loss.
    Run("PRAGMA journal_mode=DELETE");
    // A negative number counts kibibytes and a positive one pages. With pages of 16384 bytes,
    // 32768 KiB is 2048 pages.
    Run(Sprintf("PRAGMA cache_size=-%d", CACHE_KIB));
    // EXTRA also syncs the folder after the journal is deleted. Otherwise the journal could be
    // back after a power loss, and the next opening would undo a commit that had been reported as
    // done.
    Run("PRAGMA synchronous=EXTRA");
    // Reading the schema checks the header, so that a foreign or damaged file fails at once.
    CStatementUse check(*this, "SELECT count(*) FROM sqlite_schema");
    check.Step();
    // The value is the default one, but setting it is a write, so the new file gets its header and
    // first page at once instead of staying empty.
    if (fresh)
        Run("PRAGMA user_version=0");
}

// Gives a statement for the text, from the cache if it is free. When owned comes back true, the
// caller must finalize the statement; when false, it belongs to the cache and may only be reset.
// Either way the caller ends it, which is the work of CStatementUse.
sqlite3_stmt* CSqliteConnection::Prepare(const std::string& sqlUtf8, bool& owned)
{
    const std::string& key = sqlUtf8;
    if (auto found = m_cache.find(key); found != m_cache.end()) {
        // Moves the entry to the front, the most recently used end. splice relinks the list node
        // without copying it, so the iterator kept in the cache entry stays valid.
        m_ages.splice(m_ages.begin(), m_ages, found->second.age);
        if (!sqlite3_stmt_busy(found->second.statement)) {
            owned = false;
            return found->second.statement;
        }
        // The cached one is in use further up: this use gets a statement of its own.
        sqlite3_stmt* statement = nullptr;
        // This statement lives for one use only, hence no PERSISTENT flag. The end of the text
        // needs no check, because the same text passed it when it entered the cache.
        const int result = sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()), 0, &statement, nullptr);
        if (result != SQLITE_OK)
            Fail(result);
        owned = true;
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, &tail);
    if (result != SQLITE_OK)
        Fail(result);
    // SQLite reports success but gives no statement for a text of only blanks or comments.
    if (!statement)
        throw CDaoException(DAO_ERROR_SYNTAX, "The query text is empty.");
    // SQLite compiles just the first statement and points tail at the rest. "SELECT 1; " passes,
    // while "SELECT 1; SELECT 2" is refused rather than half run.
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
            sqlite3_finalize(statement);
            throw CDaoException(DAO_ERROR_SYNTAX,
                                Sprintf("The query text '%s' holds more than one statement.", Utf8ToCp1252(sqlUtf8)));
        }
    }
    if (m_cache.size() >= STATEMENT_CACHE_SIZE) {
        // This refers to the string inside the list, so the entry is looked up and erased before
        // the list node is removed.
        const std::string& oldest = m_ages.back();
        auto victim = m_cache.find(oldest);
        if (sqlite3_stmt_busy(victim->second.statement)) {
            // Kept: an outer use still runs it. The cache grows by one until that use ends.
        } else {
            sqlite3_finalize(victim->second.statement);
            m_cache.erase(victim);
            m_ages.pop_back();
        }
    }
    // The list and the map must hold the same keys: the list gives the order of use, and each map
    // entry keeps the place of its key in the list.
    m_ages.push_front(key);
    m_cache.emplace(key, CacheEntry{statement, m_ages.begin()});
    owned = false;
    return statement;
}

void CSqliteConnection::Run(const std::string& sqlUtf8)
{
    CStatementUse use(*this, sqlUtf8);
    while (use.Step()) {
    }
}

// True when the file was moved or replaced, or when its write access no longer matches the way it
// was opened. A file opened for reading only that has become writable gives true == true; one
// opened for writing that is now protected gives false == false. Both mean reopening.
bool CSqliteConnection::NeedsReopening() const
{
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0)
        return true;
    const bool writable = IsDenied(m_path, W_OK) == 0;
    return writable == (sqlite3_db_readonly(m_db, "main") == 1);
}

// Ends in a throw on every path. It reads the error state of the connection, so it must be called
// right after the failing call, before another SQLite call replaces that state.
void CSqliteConnection::Fail(int result) const
{
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : result;
    // The low byte is the general code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19,
    // SQLITE_CONSTRAINT.
    const int primary = (result ? result : extended) & 0xff;
    const int error = m_db ? sqlite3_system_errno(m_db) : 0;
    const std::string detail = m_db ? Utf8ToCp1252(sqlite3_errmsg(m_db)) : std::string(sqlite3_errstr(result));
    const std::string& path = m_path;
    if (primary == SQLITE_NOMEM)
        throw CMemoryException();
    // A full disk can also show up as a failed read, write or opening, and then only the system's
    // error number gives it away. It is tested before the general cases, which would name another
    // cause.
    if (primary == SQLITE_FULL || ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) &&
                                   (error == ENOSPC || error == EFBIG || error == EDQUOT)))
        throw CDaoException(DAO_ERROR_DISK_FULL,
                            Sprintf("There is not enough space on the disk for the database '%s'.", path), result);
    // The primary code of this one is SQLITE_READONLY as well, so it must be caught before the
    // tests for a read-only file.
    if (extended == SQLITE_READONLY_DBMOVED)
        throw CDaoException(DAO_ERROR_CANNOT_OPEN,
                            Sprintf("The database '%s' can't be changed: the file was deleted, moved away or replaced "
                                    "while it was open.",
                                    path),
                            result);
    // What the engine says of a file it can't write depends on its own way in; the file system says what it is.
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) {
        // When the file system finds no reason, the switch below gives the general message for the
        // same codes.
        if (const std::string why = WhyNotWritable(path); !why.empty())
            throw CDaoException(primary == SQLITE_READONLY ? DAO_ERROR_READ_ONLY : DAO_ERROR_CANNOT_OPEN,
                                Sprintf("The database '%s' can't be changed: %s.", path, why), result);
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw CDaoException(DAO_ERROR_LOCKED,
                            Sprintf("The database '%s' is locked by another program; try again later.", path), result);
    case SQLITE_READONLY:
        throw CDaoException(DAO_ERROR_READ_ONLY,
                            Sprintf("The database '%s' can't be changed: the file or its folder is read-only.", path),
                            result);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        throw CDaoException(DAO_ERROR_CANNOT_OPEN, Sprintf("The database '%s' can't be used: %s.", path, detail),
                            result);
    case SQLITE_CANTOPEN:
        throw CDaoException(
            DAO_ERROR_CANNOT_OPEN,
            Sprintf("The database '%s' can't be opened: %s.", path, error ? std::string(std::strerror(error)) : detail),
            result);
    case SQLITE_NOTADB:
        throw CDaoException(DAO_ERROR_UNRECOGNIZED_FORMAT,
                            Sprintf("The file '%s' is not a database that this program can read.", path), result);
    case SQLITE_CORRUPT:
        throw CDaoException(DAO_ERROR_CORRUPT, Sprintf("The database '%s' is damaged.", path), result);
    case SQLITE_IOERR:
        throw CDaoException(DAO_ERROR_DISK_IO,
                            Sprintf("The database '%s' could not be read or written: %s.", path,
                                    error ? std::string(std::strerror(error)) : detail),
                            result);
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw CDaoException(
                DAO_ERROR_DUPLICATE_VALUE,
                Sprintf("The change would give two rows the same value in a unique index (%s).", detail), result);
        if (extended == SQLITE_CONSTRAINT_NOTNULL)
            throw CDaoException(DAO_ERROR_REQUIRED, Sprintf("A required field has no value (%s).", detail), result);
        if (extended == SQLITE_CONSTRAINT_CHECK)
            throw CDaoException(DAO_ERROR_TOO_LONG, Sprintf("A text is too long for its field (%s).", detail), result);
        throw CDaoException(DAO_ERROR_ENGINE, Sprintf("The change was refused: %s.", detail), result);
    default:
        break;
    }
    // What is left is mostly the general SQLITE_ERROR, which has no finer code for these cases, so
    // the message text decides. Wording that matches nothing here ends in the general engine
    // error.
    if (detail.starts_with("no such column:") || detail.starts_with("no such function:"))
        throw CDaoException(DAO_ERROR_UNKNOWN_NAME,
                            Sprintf("The query uses a name that the database doesn't know (%s).", detail), result);
    if (detail.starts_with("no such table:"))
        throw CDaoException(DAO_ERROR_NO_SUCH_TABLE,
                            Sprintf("The query names a table that doesn't exist (%s).", detail), result);
    if (detail.find("syntax error") != std::string::npos || detail.starts_with("near ") ||
        detail.find("incomplete input") != std::string::npos)
        throw CDaoException(DAO_ERROR_SYNTAX, Sprintf("Syntax error in the query text (%s).", detail), result);
    if (detail.find("already exists") != std::string::npos)
        throw CDaoException(detail.starts_with("table") ? DAO_ERROR_TABLE_EXISTS : DAO_ERROR_OBJECT_EXISTS,
                            Sprintf("The name is taken (%s).", detail), result);
    if (detail.starts_with("duplicate column name"))
        throw CDaoException(DAO_ERROR_DUPLICATE_FIELD, Sprintf("A field is defined twice (%s).", detail), result);
    throw CDaoException(DAO_ERROR_ENGINE, Sprintf("The database engine failed: %s.", detail), result);
}

// Looks the table up by lower-case name and gives null when there is none. That null is kept too,
// so BooleansOf can ask about column names and other words of a query again and again without
// searching the schema each time.
std::shared_ptr<const CTableSchema> CSqliteConnection::FindTable(std::string_view name)
{
    std::int64_t version = 0;
    {
        CStatementUse use(*this, "PRAGMA schema_version");
        if (use.Step())
            version = use.Int(0);
    }
    if (version != m_schemaVersion) {
        m_tables.clear();
        m_schemaVersion = version;
    }
    const std::string key = LowerAscii(name);
    if (auto found = m_tables.find(key); found != m_tables.end())
        return found->second;
    auto table = LoadTable(name);
    m_tables.emplace(key, table);
    return table;
}

std::shared_ptr<const CTableSchema> CSqliteConnection::LoadTable(std::string_view name)
{
    auto table = std::make_shared<CTableSchema>();
    std::string sql;
    {
        CStatementUse use(*this, "SELECT name, sql FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        use.BindText(1, name);
        if (!use.Step())
            return nullptr;
        table->name = use.Text(0);
        sql = Upper(use.Text(1));
    }
    const bool autoIncrement = sql.find("AUTOINCREMENT") != std::string::npos;
    table->hasRowid = sql.find("WITHOUT ROWID") == std::string::npos;
    {
        // The name bound here is the one from the schema, not the caller's spelling of it.
        CStatementUse use(*this, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
        use.BindText(1, table->name);
        while (use.Step()) {
            CDaoFieldInfo field;
            field.m_strName = use.Text(0);
            const std::string declared = use.Text(1);
            std::tie(field.m_nType, field.m_lSize) = TypeFromDeclared(declared);
            field.m_bRequired = use.Int(2) != 0;
            field.m_strDefaultValue = use.Text(3);
            field.m_nOrdinalPosition = static_cast<std::int16_t>(table->fields.size());
            field.m_bAllowZeroLength = field.m_nType == DAO_TEXT || field.m_nType == DAO_MEMO;
            // SQLite allows AUTOINCREMENT only on a primary key of one column declared exactly as
            // INTEGER, so this test finds the column that the word belongs to.
            if (autoIncrement && use.Int(4) == 1 && EqualIgnoringCase(declared, "INTEGER")) {
                field.m_lAttributes |= DAO_AUTO_INCREMENT;
                table->autoIncrementField = static_cast<int>(table->fields.size());
            }
            table->fields.push_back(std::move(field));
        }
    }
    std::vector<std::pair<std::string, CDaoIndexInfo>> indexes;
    {
        CStatementUse use(*this, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)");
        use.BindText(1, table->name);
        while (use.Step()) {
            const std::string sqliteName = use.Text(0);
            if (sqliteName.starts_with(PRIVATE_INDEX_PREFIX))
                continue;
            CDaoIndexInfo index;
            index.m_bUnique = use.Int(1) != 0;
            // A partial index, one with a WHERE clause, is taken as an index that ignores Nulls.
            index.m_bIgnoreNulls = use.Int(3) != 0;
            index.m_bPrimary = use.Text(2) == "pk";
            // The engine's own indexes are named "<name>!<flags><number>", since SQLite's names are global.
            const std::size_t mark = sqliteName.rfind('!');
            // "ByName!PR3" gives the name "ByName", primary and required; the loop over the flags
            // stops at the first digit. The last "!" counts, so the name itself may contain one.
            // An index without the mark keeps its whole name.
            if (mark == std::string::npos) {
                index.m_strName = sqliteName;
            } else {
                index.m_strName = sqliteName.substr(0, mark);
                for (std::size_t i = mark + 1;
                     i < sqliteName.size() && std::isalpha(static_cast<unsigned char>(sqliteName[i])); ++i) {
                    index.m_bPrimary |= sqliteName[i] == 'P';
                    index.m_bRequired |= sqliteName[i] == 'R';
                }
            }
            indexes.emplace_back(sqliteName, std::move(index));
        }
    }
    // pragma_index_list lists the newest first.
    std::reverse(indexes.begin(), indexes.end());
    for (auto& [sqliteName, index] : indexes) {
        CStatementUse use(*this, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key=1 ORDER BY seqno");
        use.BindText(1, sqliteName);
        while (use.Step())
            index.m_fields.push_back({use.Text(0), use.Int(1) != 0});
        // Both lists grow together, so the same position gives an index and the name by which
        // SQLite knows it.
        table->sqliteIndexNames.push_back(sqliteName);
        table->indexes.push_back(std::move(index));
    }
    return table;
}

// Tries each name in the statement as a table name, since the tokens don't say which names are
// tables; names that are none are passed over. Names are compared without case, so each is looked
// up once.
JetBooleans CSqliteConnection::BooleansOf(const CJetStatement& statement)
{
    JetBooleans booleans;
    std::vector<std::string> seen;
    for (const std::string& name : statement.Names()) {
        if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return EqualIgnoringCase(s, name); }))
            continue;
        seen.push_back(name);
        const auto table = FindTable(name);
        if (!table)
            continue;
        for (const CDaoFieldInfo& field : table->fields) {
            if (field.m_nType != DAO_BOOLEAN)
                continue;
            // A column that is Boolean in one table and nullable in another must be treated as nullable.
            const auto [slot, inserted] = booleans.emplace(LowerAscii(field.m_strName), field.m_bRequired);
            // A column name may occur in several tables, and the entry stays true only if the
            // column is required in all of them. Required in one and nullable in another gives
            // false.
            if (!inserted)
                slot->second = slot->second && field.m_bRequired;
        }
    }
    return booleans;
}

std::string CSqliteConnection::Translate(const CJetStatement& statement)
{
    return Cp1252ToUtf8(statement.Translate(BooleansOf(statement)));
}

// Prepare sets m_owned through its reference while the members are being initialized, so m_owned
// must not get an initial value after m_statement. If Prepare throws, the destructor doesn't run
// and there is nothing to give back.
CStatementUse::CStatementUse(CSqliteConnection& connection, const std::string& sqlUtf8)
    : m_connection(connection), m_statement(connection.Prepare(sqlUtf8, m_owned))
{
}

CStatementUse::~CStatementUse()
{
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    // The reset frees the cached statement for its next use and ends its hold on the file.
    // Bindings outlast a reset, so they are cleared separately; otherwise a parameter left unbound
    // next time would carry the old value.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// True when a row is ready to be read, false at the end; errors throw.
bool CStatementUse::Step()
{
    // The hook runs once for each use, before the first step, so it is called before a writing
    // statement has changed anything.
    if (!m_started) {
        m_started = true;
        if (m_connection.m_beforeWrite && !sqlite3_stmt_readonly(m_statement))
            m_connection.m_beforeWrite(sqlite3_sql(m_statement));
    }
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    m_connection.Fail(result);
}

// Parameters count from 1, as in "?1", while Text and Read count columns from 0.
void CStatementUse::BindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void CStatementUse::BindInt(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void CStatementUse::BindText(int index, std::string_view cp1252)
{
    // Most texts are plain ASCII, which is the same in both encodings.
    if (std::all_of(cp1252.begin(), cp1252.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // TRANSIENT makes SQLite copy the bytes during the call, so the caller's text need not
        // outlive it. The converted text below needs that as well, being a local that is gone on
        // return.
        sqlite3_bind_text64(m_statement, index, cp1252.data(), cp1252.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    const std::string utf8 = Cp1252ToUtf8(cp1252);
    sqlite3_bind_text(m_statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Stores the value in the form that the field's type calls for, not that of the value itself; Read
// expects the same forms. A value that can't be converted throws before anything is bound.
void CStatementUse::BindValue(int index, const CVariant& value, const CDaoFieldInfo& field)
{
    if (value.IsNull() || value.IsEmpty()) {
        BindNull(index);
        return;
    }
    auto integer = [&](double low, double high) {
        const auto number = NumberOf(value);
        if (!number)
            ConversionError(field);
        // Rounding comes before the range check, and halves go to the even number by default: 2.5
        // becomes 2 and 3.5 becomes 4. For a byte, 255.4 is stored as 255, while 255.5 becomes 256
        // and is too large.
        const double rounded = std::nearbyint(*number);
        if (rounded < low || rounded > high)
            Overflow(field);
        BindInt(index, static_cast<std::int64_t>(rounded));
    };
    switch (field.m_nType) {
    case DAO_BOOLEAN: {
        if (value.Holds<std::string>()) {
            if (EqualIgnoringCase(value.Get<std::string>(), "true") ||
                EqualIgnoringCase(value.Get<std::string>(), "yes")) {
                BindInt(index, -1);
                return;
            }
            if (EqualIgnoringCase(value.Get<std::string>(), "false") ||
                EqualIgnoringCase(value.Get<std::string>(), "no")) {
                BindInt(index, 0);
                return;
            }
        }
        const auto number = NumberOf(value);
        if (!number)
            ConversionError(field);
        // True is stored as -1, whatever number came in, because queries compare with that value.
        // The text "2" is also a number and becomes -1; a text that is neither a number nor one of
        // the four words is an error.
        BindInt(index, *number != 0 ? -1 : 0);
        return;
    }
    case DAO_BYTE:
        integer(0, 255);
        return;
    case DAO_INTEGER:
        integer(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        return;
    case DAO_LONG:
        integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        return;
    case DAO_CURRENCY: {
        // Whole units with four decimals.
        std::int64_t ticks = 0;
        if (value.Holds<CCurrency>()) {
            ticks = value.Get<CCurrency>().ticks;
        } else {
            const auto number = NumberOf(value);
            if (!number)
                ConversionError(field);
            ticks = std::llround(*number * CCurrency::SCALE);
        }
        // Stored in units and not in ticks, so that sums and comparisons in SQL work on the
        // amounts themselves. Read scales and rounds again, which removes the small error of the
        // division.
        sqlite3_bind_double(m_statement, index, static_cast<double>(ticks) / CCurrency::SCALE);
        return;
    }
    case DAO_SINGLE:
    case DAO_DOUBLE: {
        // NumberOf would turn a date into its days; for these two types a date is refused instead.
        const auto number = value.Holds<CDateTime>() ? std::nullopt : NumberOf(value);
        if (!number)
            ConversionError(field);
        // A single is narrowed first, so the file holds just what Read will give back: 0.1 is
        // stored as about 0.100000001.
        sqlite3_bind_double(m_statement, index,
                            field.m_nType == DAO_SINGLE ? static_cast<double>(static_cast<float>(*number)) : *number);
        return;
    }
    // Takes a date, a text in one of the forms that JetDateToStored knows, or a float or double as
    // a number of days. Integers are refused.
    case DAO_DATE: {
        CDateTime date;
        if (value.Holds<CDateTime>()) {
            date = value.Get<CDateTime>();
        } else if (value.Holds<std::string>()) {
            const auto stored = JetDateToStored(value.Get<std::string>());
            if (!stored)
                ConversionError(field);
            date = DateFromStored(*stored);
        } else if (value.Holds<double>() || value.Holds<float>()) {
            date = CDateTime::FromDays(*NumberOf(value));
        } else {
            ConversionError(field);
        }
        // An empty text stands for a date that has no calendar form; it is stored as Null, so no
        // empty string gets into a date column.
        const std::string stored = StoredDate(date);
        if (stored.empty())
            BindNull(index);
        else
            BindText(index, stored);
        return;
    }
    case DAO_TEXT:
    case DAO_MEMO: {
        const std::string text = TextOf(value, field);
        const std::int32_t size = DaoTextSize(field.m_lSize);
        // The text is still Windows-1252 here, with one byte for each character, so its size is
        // the number of characters. After the conversion to UTF-8 an accented letter would count
        // twice. Memos have no limit.
        if (field.m_nType == DAO_TEXT && static_cast<std::int64_t>(text.size()) > size)
            throw CDaoException(DAO_ERROR_TOO_LONG,
                                Sprintf("The text of %ld characters is too long for the field '%s' of %ld.",
                                        static_cast<long>(text.size()), field.m_strName, static_cast<long>(size)));
        BindText(index, text);
        return;
    }
    case DAO_LONG_BINARY: {
        if (value.Holds<ByteArray>()) {
            const ByteArray& bytes = value.Get<ByteArray>();
            sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else if (value.Holds<std::string>()) {
            // The bytes go in as they are; no code page conversion touches them, unlike a text in
            // a text field.
            const std::string& bytes = value.Get<std::string>();
            sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else {
            ConversionError(field);
        }
        return;
    }
    default:
        ConversionError(field);
    }
}

std::string CStatementUse::Text(int column) const
{
    std::string text = Utf8Column(m_statement, column);
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    return Utf8ToCp1252(text);
}

// Gives the value in the variant type that belongs to the field type, whatever form SQLite stored
// it in.
CVariant CStatementUse::Read(int column, std::int16_t type) const
{
    // Asked before any value is fetched, because fetching may convert the value and the type is
    // then no longer reliable.
    const int stored = sqlite3_column_type(m_statement, column);
    if (stored == SQLITE_NULL)
        return CVariant::MakeNull();
    switch (type) {
    case DAO_BOOLEAN:
        return CVariant(sqlite3_column_int64(m_statement, column) != 0);
    case DAO_BYTE:
    case DAO_INTEGER:
        return CVariant(CVariant::Value(static_cast<std::int16_t>(sqlite3_column_int(m_statement, column))));
    case DAO_LONG:
        return CVariant(static_cast<std::int32_t>(sqlite3_column_int64(m_statement, column)));
    case DAO_CURRENCY:
        return CVariant(CCurrency{std::llround(sqlite3_column_double(m_statement, column) * CCurrency::SCALE)});
    case DAO_SINGLE:
        return CVariant(CVariant::Value(static_cast<float>(sqlite3_column_double(m_statement, column))));
    case DAO_DOUBLE:
        return CVariant(sqlite3_column_double(m_statement, column));
    case DAO_DATE:
        // Dates that BindValue wrote are texts. A number in a date column is taken as days
        // instead.
        if (stored == SQLITE_TEXT)
            return CVariant(DateFromStored(Utf8Column(m_statement, column)));
        return CVariant(CDateTime::FromDays(sqlite3_column_double(m_statement, column)));
    case DAO_TEXT:
    case DAO_MEMO:
        return CVariant(Text(column));
    case DAO_LONG_BINARY: {
        // An empty blob comes as a null pointer with the size 0, which makes an empty array.
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        return CVariant(ByteArray(data, data + size));
    }
    default:
        break;
    }
    // For a type that no case above names, the form in which the value is stored decides.
    switch (stored) {
    case SQLITE_INTEGER: {
        const std::int64_t value = sqlite3_column_int64(m_statement, column);
        // A whole number beyond 32 bits, such as 2147483648, is returned as a double, which is
        // exact up to 2^53.
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
            return CVariant(static_cast<std::int32_t>(value));
        return CVariant(static_cast<double>(value));
    }
    case SQLITE_FLOAT:
        return CVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT:
        return CVariant(Text(column));
    // Null was dealt with at the start, so what remains here is a blob.
    default: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        return CVariant(ByteArray(data, data + size));
    }
    }
}
