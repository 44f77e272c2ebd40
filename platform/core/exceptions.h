#pragma once
// The kinds of failure that the program tells apart when it reports them (see foundation/errors.h).
// Everything is thrown by value and caught as CException at command, step and operation boundaries.

#include <cstdint>
#include <exception>
#include <string>

class CException : public std::exception
{
public:
    const char* what() const noexcept override { return m_what.c_str(); }
    // The name that reports give for a kind they do not know by name.
    virtual const char* ClassName() const noexcept { return "CException"; }
    // The exception's own words; empty when it has none.
    virtual std::string GetErrorMessage() const { return m_what; }

protected:
    explicit CException(std::string what) : m_what(std::move(what)) {}

private:
    std::string m_what;
};

// A failure of the database engine: a code as the engine numbers it and a description in words.
class CDaoException : public CException
{
public:
    // The engine's code for an item that is not in its collection: the one error that means "absent".
    static constexpr long ITEM_NOT_FOUND = 3265;

    CDaoException(long errorCode, std::string description, long resultCode = 0)
        : CException(description), m_errorCode(errorCode), m_description(std::move(description)),
          m_resultCode(resultCode)
    {
    }
    const char* ClassName() const noexcept override { return "CDaoException"; }
    bool HasErrorInfo() const { return !m_description.empty(); }

    long m_errorCode;
    std::string m_description;
    long m_resultCode;
};

class CArchiveException : public CException
{
public:
    enum Cause : long
    {
        NONE = 0,
        GENERIC = 1,
        READ_ONLY = 2,
        END_OF_FILE = 3,
        WRITE_ONLY = 4,
        BAD_INDEX = 5,
        BAD_CLASS = 6,
        BAD_SCHEMA = 7,
    };
    // Without a reason the cause's own words are taken.
    explicit CArchiveException(Cause cause, std::string fileName = {}, std::string reason = {});
    const char* ClassName() const noexcept override { return "CArchiveException"; }
    // What is wrong with the bytes, in words: "it ends too early".
    static std::string ReasonOf(Cause cause);

    Cause m_cause;
    std::string m_fileName;
    std::string m_reason;
    // The file and what is wrong with it in a sentence that reports show after the code ("'/forms/Staff.qnf'
    // is damaged: it ends too early."); empty for bytes that came from no file. Whoever knows what the file
    // should have been may say it in its own words.
    std::string m_description;
};

class CFileException : public CException
{
public:
    enum Cause : long
    {
        NONE = 0,
        GENERIC = 1,
        FILE_NOT_FOUND = 2,
        BAD_PATH = 3,
        TOO_MANY_OPEN_FILES = 4,
        ACCESS_DENIED = 5,
        INVALID_FILE = 6,
        REMOVE_CURRENT_DIR = 7,
        DIRECTORY_FULL = 8,
        BAD_SEEK = 9,
        HARD_IO = 10,
        SHARING_VIOLATION = 11,
        LOCK_VIOLATION = 12,
        DISK_FULL = 13,
        END_OF_FILE = 14,
    };
    CFileException(Cause cause, std::string fileName, int osError = 0)
        : CException(Describe(cause, fileName, osError)), m_cause(cause), m_fileName(std::move(fileName)),
          m_osError(osError)
    {
    }
    // A failure that the cause alone would not explain, told in a sentence that reports show as it stands.
    CFileException(Cause cause, std::string fileName, std::string description)
        : CException(description), m_cause(cause), m_fileName(std::move(fileName)), m_osError(0),
          m_description(std::move(description))
    {
    }
    const char* ClassName() const noexcept override { return "CFileException"; }
    // The exception's own message: the file and what went wrong with it in words, those of the errno value when
    // there is one ("/forms/Staff.qnf: permission denied").
    static std::string Describe(Cause cause, const std::string& fileName, int osError);
    // The cause that an errno value stands for.
    static Cause CauseFromErrno(int error);
    // Throws the exception for an errno value.
    [[noreturn]] static void ThrowErrno(int error, const std::string& fileName);

    Cause m_cause;
    std::string m_fileName;
    int m_osError;
    // Empty for most failures.
    std::string m_description;
};

class CMemoryException : public CException
{
public:
    CMemoryException() : CException("out of memory") {}
    const char* ClassName() const noexcept override { return "CMemoryException"; }
};

// A failure reported by an automation peer.
class COleDispatchException : public CException
{
public:
    explicit COleDispatchException(std::string description, long code = 0)
        : CException(description), m_description(std::move(description)), m_code(code)
    {
    }
    const char* ClassName() const noexcept override { return "COleDispatchException"; }

    std::string m_description;
    long m_code;
};
