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

// Numbers of the run-time errors the core raises itself.
namespace err {
constexpr long kTypeMismatch = 13;
constexpr long kInvalidUseOfNull = 94;
constexpr long kFileNotFound = 53;
constexpr long kPathNotFound = 76;
constexpr long kPermissionDenied = 70;
constexpr long kFileAlreadyExists = 58;
constexpr long kElementNotFound = 35601;  // a key a list or tree does not hold
constexpr long kInvalidProcedureCall = 5;
constexpr long kObjectVariableNotSet = 91;
constexpr long kOverflow = 6;
constexpr long kPathFileAccessError = 75;
constexpr long kControlArrayElementMissing = 340;
constexpr long kInvalidPropertyValue = 380;
}  // namespace err

// Number and description of any exception, for the error log.
long ErrorNumber(const std::exception& e) noexcept;
std::string ErrorDescription(const std::exception& e);

}  // namespace zv
