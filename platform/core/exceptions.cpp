/*
 * Puts failures into words and maps errno values to the coarser causes that callers branch on. A
 * file failure normally enters through ThrowErrno, which picks the cause and keeps the errno value
 * beside it, so that the message can be more exact than the cause. The word tables and the switch
 * are separate: a new errno value may need an entry in both.
 */
#include "platform/core/exceptions.h"

#include <cerrno>
#include <iterator>

namespace {

// In the program's own English words, as the process locale may give the system's in another language and
// code page.
constexpr struct
{
    // Compared with the errno value; one that is not listed falls back to the words of the cause.
    int error;
    const char* words;
} ERRNO_WORDS[] = {
    {ENOENT, "no such file or folder"},
    {ENOTDIR, "a part of the path is not a folder"},
    {ENAMETOOLONG, "the name is too long"},
    {ELOOP, "too many symbolic links in the path"},
    {EMFILE, "too many open files"},
    {ENFILE, "too many open files"},
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {EROFS, "the file system is read-only"},
    {EISDIR, "it is a folder"},
    {EEXIST, "it already exists"},
    {EBUSY, "the file is in use"},
    {EIO, "input/output error"},
    {ENOSPC, "the disk is full"},
    {EDQUOT, "the disk quota is used up"},
    {EFBIG, "the file is too large"},
};

// For each cause from GENERIC on, when there is no errno value or one without words of its own.
constexpr const char* CAUSE_WORDS[] = {
    "an unspecified error occurred",
    "no such file or folder",
    "the path is invalid",
    "too many open files",
    "permission denied",
    "invalid file handle",
    "the current folder cannot be removed",
    "no more folder entries",
    "the position in the file cannot be set",
    "input/output error",
    "the file is in use",
    "the region is already locked",
    "the disk is full",
    "unexpected end of file",
};

// The errno value wins over the cause. ACCESS_DENIED with EROFS gives "the file system is
// read-only", while with 0 it takes entry 5 - 1 = 4, "permission denied".
const char* WordsOf(CFileException::Cause cause, int osError)
{
    for (const auto& entry : ERRNO_WORDS)
        if (entry.error == osError)
            return entry.words;
    // NONE, and a number beyond the table, must not reach the index below.
    if (cause < CFileException::GENERIC || cause >= CFileException::GENERIC + std::ssize(CAUSE_WORDS))
        return "no error";
    // The table has to keep the order of the enumeration without gaps, since the position is the
    // cause less GENERIC.
    return CAUSE_WORDS[cause - CFileException::GENERIC];
}

} // namespace

// The base class gets only the number, as in "archive exception 3"; the readable sentence goes
// into m_description.
CArchiveException::CArchiveException(Cause cause, std::string fileName, std::string reason)
    : CException("archive exception " + std::to_string(cause)), m_cause(cause), m_fileName(std::move(fileName)),
      m_reason(reason.empty() ? ReasonOf(cause) : std::move(reason))
{
    // The members are read here because the parameters have been moved from. Without a file name
    // the description stays empty.
    if (!m_fileName.empty())
        m_description = "'" + m_fileName + "' is damaged: " + m_reason + ".";
}

std::string CArchiveException::ReasonOf(Cause cause)
{
    switch (cause) {
    case END_OF_FILE:
        return "it ends too early";
    case BAD_INDEX:
        return "it refers to a part that it does not hold";
    case BAD_CLASS:
        return "it holds a part of an unknown kind";
    case BAD_SCHEMA:
        return "it holds a part of a newer or unknown version";
    // Also covers the causes that say nothing about the bytes themselves, such as READ_ONLY and
    // WRITE_ONLY.
    default:
        return "its contents cannot be read";
    }
}

// Static, because the constructor calls it to build the base class, before the object's own
// members exist.
std::string CFileException::Describe(Cause cause, const std::string& fileName, int osError)
{
    return fileName + ": " + WordsOf(cause, osError);
}

// Several values share one cause, so the errno value cannot be recovered from it. EEXIST becomes
// ACCESS_DENIED, for example, though its words are "it already exists".
CFileException::Cause CFileException::CauseFromErrno(int error)
{
    switch (error) {
    case 0:
        return NONE;
    case ENOENT:
        return FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return BAD_PATH;
    case EMFILE:
    case ENFILE:
        return TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return ACCESS_DENIED;
    case EBADF:
        return INVALID_FILE;
    case EBUSY:
        return SHARING_VIOLATION;
    case ESPIPE:
    case EINVAL:
        return BAD_SEEK;
    case EIO:
        return HARD_IO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DISK_FULL;
    default:
        return GENERIC;
    }
}

// The value is passed in, so a caller must hand over errno before another call can change it.
// EDQUOT gives the cause DISK_FULL with the words "the disk quota is used up".
void CFileException::ThrowErrno(int error, const std::string& fileName)
{
    throw CFileException(CauseFromErrno(error), fileName, error);
}
