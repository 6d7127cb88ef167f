// The framework's exception family. Every exception carries a ready message built by
// its constructor and answers its class name (the name reports and logs show).
//
// Derive your own as
//   class EMyException : public qardoa::Exception {
//    public:
//     QARDOA_EXCEPTION_CLASS(EMyException)
//     using Exception::Exception;
//   };
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/format.h"

#define QARDOA_EXCEPTION_CLASS(Name) \
  const char* ClassName() const noexcept override { return #Name; }

namespace qardoa {

// The standard exception: a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Message = {}) : fMessage(std::move(Message)) {}
  const char* what() const noexcept override { return fMessage.c_str(); }
  const std::string& Message() const noexcept { return fMessage; }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 protected:
  std::string fMessage;
};

// Class name of any exception: ours answer it, others give their demangled type name.
std::string ExceptionClassName(const std::exception& E);

// A conversion of Format that does not fit its argument.
class EFormatError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFormatError)
  using Exception::Exception;
};

// Ends the process with ReturnCode when it reaches the fatal-error report (WriteFatal).
class EReturnException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EReturnException)
  // Stores |Code|, capped at 255.
  EReturnException(std::string Message, std::int64_t Code);
  std::uint8_t ReturnCode() const noexcept { return fReturnCode; }

 private:
  std::uint8_t fReturnCode;
};

// An exit with ReturnCode that is not reported as fatal.
class ENofatalException : public EReturnException {
 public:
  QARDOA_EXCEPTION_CLASS(ENofatalException)
  using EReturnException::EReturnException;
};

// The operating-system error: a message and the system's error code.
class EOSError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EOSError)
  explicit EOSError(std::string Message, std::int32_t ErrorCode = 0)
      : Exception(std::move(Message)), fErrorCode(ErrorCode) {}
  std::int32_t ErrorCode() const noexcept { return fErrorCode; }

 protected:
  std::int32_t fErrorCode;
};

class EIllegalInvocationException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EIllegalInvocationException)
  // ClassName + "." + Method
  EIllegalInvocationException(std::string_view ClassName, std::string_view Method);
};

class EUnknownFileFormatException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EUnknownFileFormatException)
  // FiletypeName; with HeaderSize >= 0: "%s [header=%u]"
  explicit EUnknownFileFormatException(std::string_view FiletypeName, std::int32_t HeaderSize = -1);
};

// A failed system call: "%s(%s) = %d -> 0x%x [%s]" of the call, its arguments joined by
// ",", its result, errno at construction and the system's text for it. ErrorCode is Result.
class ESystemException : public EOSError {
 public:
  QARDOA_EXCEPTION_CLASS(ESystemException)
  ESystemException(std::string_view Command, std::int32_t Result,
                   std::initializer_list<std::string_view> Args = {});
  ESystemException(std::string_view Command, std::int32_t Result,
                   const std::vector<std::string>& Args);
  // errno at construction.
  int Errno() const noexcept { return fErrno; }

 private:
  int fErrno;
};

class EInsufficientDiskSpaceException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EInsufficientDiskSpaceException)
  // "%s (%u) > %u" of Path, Size, Free
  EInsufficientDiskSpaceException(std::string_view Path, std::int64_t Size, std::int64_t Free);
};

class EFileAlreadyExistsException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFileAlreadyExistsException)
  using Exception::Exception;
};

class EInterruptedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EInterruptedException)
  using Exception::Exception;
};

class EAlreadyExistsException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EAlreadyExistsException)
  using Exception::Exception;
};

class EInvalidPathException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EInvalidPathException)
  using Exception::Exception;
};

class EFileFormatException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFileFormatException)
  using Exception::Exception;
};

class EStreamFormatException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EStreamFormatException)
  using Exception::Exception;
};

class EBufferOverrunException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EBufferOverrunException)
  // "@%.10x:%u < %u (%s)" of Buffer, Size, Cursor, Msg
  EBufferOverrunException(std::uint64_t Buffer, std::uint32_t Size, std::uint32_t Cursor,
                          std::string_view Msg);
  EBufferOverrunException(const void* Buffer, std::uint32_t Size, std::uint32_t Cursor,
                          std::string_view Msg)
      : EBufferOverrunException(reinterpret_cast<std::uintptr_t>(Buffer), Size, Cursor, Msg) {}
};

class EEntityException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EEntityException)
  // AEntity; with AId > 0: AEntity + "#" + AId
  explicit EEntityException(std::string_view AEntity, std::int32_t AId = 0);
};

class EFormattedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFormattedException)
  explicit EFormattedException(std::string AText) : Exception(std::move(AText)) {}
  template <class A0, class... A>
  EFormattedException(std::string_view AText, const A0& Arg0, const A&... Args)
      : Exception(Format(AText, Arg0, Args...)) {}
};

class EMsglessException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EMsglessException)
  EMsglessException() = default;
};

// General run-time errors that several modules raise.

// A text that does not convert to the value asked for.
class EConvertError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EConvertError)
  using Exception::Exception;
};

// An argument outside the range an operation accepts.
class EArgumentOutOfRangeException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EArgumentOutOfRangeException)
  using Exception::Exception;
};

// No file at the path (symbolic links followed); the message is the path.
class EFileNotFoundException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EFileNotFoundException)
  using Exception::Exception;
};

// A stream that ends before the bytes asked for, or a source that cannot be read.
class EStreamReadError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EStreamReadError)
  using Exception::Exception;
};

// A destination that does not take the bytes written to it.
class EStreamWriteError : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EStreamWriteError)
  using Exception::Exception;
};

}  // namespace qardoa
