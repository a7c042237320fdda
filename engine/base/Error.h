#pragma once

#include <array>
#include <exception>
#include <stdexcept>
#include <string>

namespace engine {

/// The base of the errors that the engine and the module raise. Remembers where it was raised.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);

    /// The calls that led to the error, innermost first.
    std::string stackTrace() const;

private:
    std::array<void*, 16> m_frames{};
    int m_frameCount = 0;
};

/// Something that must be there is missing, closed or destroyed.
struct NullReferenceError : Error {
    using Error::Error;
};
struct ArgumentError : Error {
    using Error::Error;
};
struct OutOfRangeError : Error {
    using Error::Error;
};
struct KeyNotFoundError : Error {
    using Error::Error;
};
struct DuplicateKeyError : Error {
    using Error::Error;
};
struct InvalidCastError : Error {
    using Error::Error;
};
struct InvalidOperationError : Error {
    using Error::Error;
};
struct InvalidProgramError : Error {
    using Error::Error;
};
struct NotSupportedError : Error {
    using Error::Error;
};
struct OutOfMemoryError : Error {
    using Error::Error;
};
struct InvalidDataError : Error {
    using Error::Error;
};
struct FormatError : Error {
    using Error::Error;
};
struct IOError : Error {
    using Error::Error;
};
struct FileNotFoundError : IOError {
    using IOError::IOError;
};

/// What a log line says about an error of any type.
struct ErrorReport {
    std::string message;
    std::string stack;
};

/// Describes `error`; by default the one being handled.
ErrorReport Describe(const std::exception_ptr& error = std::current_exception());

} // namespace engine
