#include "platform/core/exceptions.h"

#include <cerrno>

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

void CFileException::ThrowErrno(int error, const std::string& fileName)
{
    throw CFileException(CauseFromErrno(error), fileName, error);
}
