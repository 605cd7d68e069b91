#pragma once
// The one error type of the program's core: a number callers decide by, a
// source and a description.
#include <stdexcept>
#include <string>

namespace zv {

class Error : public std::runtime_error {
public:
    Error(long number, std::string description, std::string source = {})
        : std::runtime_error(description),
          number_(number),
          description_(std::move(description)),
          source_(std::move(source)) {}

    long Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }
    const std::string& Source() const noexcept { return source_; }

private:
    long number_;
    std::string description_;
    std::string source_;
};

// The error numbers the program raises, logs and decides by: each number has
// one name, here. Callers and the error log know them by these numbers.
namespace err {
// The run-time's own numbers.
constexpr long kInvalidProcedureCall = 5;
constexpr long kOverflow = 6;
constexpr long kOutOfMemory = 7;
constexpr long kDiskFull = 61;  // a file write found no room: the disk is full
constexpr long kTypeMismatch = 13;
constexpr long kFileNotFound = 53;
constexpr long kDeviceIOError = 57;
constexpr long kFileAlreadyExists = 58;
constexpr long kPermissionDenied = 70;
constexpr long kPathFileAccessError = 75;
constexpr long kPathNotFound = 76;
constexpr long kObjectVariableNotSet = 91;
constexpr long kInvalidUseOfNull = 94;
constexpr long kControlArrayElementMissing = 340;
constexpr long kInvalidPropertyValue = 380;
constexpr long kObjectRequired = 424;  // an element a page needs is not there
constexpr long kInvalidPicture = 481;
constexpr long kRegistryCorrupt = 1015;   // the system's number for a damaged settings store
constexpr long kElementNotFound = 35601;  // a key a list or tree does not hold

// The database engine's numbers (project database and database files).
constexpr long kTableExists = 3010;         // table already exists
constexpr long kNoCurrentRecord = 3021;     // either end of the rows reached, or the row is gone
constexpr long kDuplicateKey = 3022;        // unique index violated
constexpr long kCouldNotFindFile = 3024;    // the database file is not there
constexpr long kNotEnoughSpace = 3026;      // the database could not grow: its disk is full
constexpr long kNoTransaction = 3034;       // commit or rollback without a transaction begun
constexpr long kNoSuchTable = 3078;         // cannot find the input table
constexpr long kFieldTooSmall = 3163;       // value longer than its column allows
constexpr long kNoSuchColumn = 3265;        // item not found in the collection
constexpr long kNotADatabase = 3343;        // unrecognized database format
constexpr long kObjectExists = 3367;        // index, column or other object already exists
constexpr long kClosed = 3704;              // operation not allowed on a closed object
constexpr long kSyntax = -2147217900;       // error in the SQL text
constexpr long kUnspecified = -2147467259;  // busy, locked, I/O, permission, read-only

// The program's own numbers, for what the run-time has none for.
constexpr long kFileSizeLimit = 27;  // a write (a file's or the database's) went past the process's
                                     // file-size limit (EFBIG, "File too large"), whatever room the disk has
}  // namespace err

// Number and description of any exception, for the error log.
long ErrorNumber(const std::exception& e) noexcept;
std::string ErrorDescription(const std::exception& e);

// Whether an error number, or an exception's, tells of a write that found
// no room: a file (kDiskFull) or the database (kNotEnoughSpace) on a full
// disk, or either grown to the process's file-size limit (kFileSizeLimit).
// Each stops a run alike; IsFileSizeLimit tells them apart in words.
bool IsDiskFullNumber(long number) noexcept;
bool IsDiskFull(const std::exception& e) noexcept;
bool IsFileSizeLimit(long number) noexcept;
// Whether an error number of a failed output write stops the run that
// writes there (zv::StoppingWriteNumber): no room, a read-only folder or an
// I/O error.
bool StopsWrites(long number) noexcept;

}  // namespace zv
