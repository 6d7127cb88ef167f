#include "framework/base/exceptions.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace qardoa {

std::string ExceptionClassName(const std::exception& E) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) return own->ClassName();
  const char* mangled = typeid(E).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

namespace {

std::uint8_t CappedReturnCode(std::int64_t Code) {
  // |INT64_MIN| does not fit: compare before negating.
  if (Code <= -255 || Code >= 255) return 255;
  return static_cast<std::uint8_t>(Code < 0 ? -Code : Code);
}

std::string JoinArgs(const auto& Args) {
  std::string joined;
  bool first = true;
  for (const auto& arg : Args) {
    if (!first) joined += ',';
    joined += arg;
    first = false;
  }
  return joined;
}

std::string SystemErrorText(int Errno) {
  const char* text = strerrordesc_np(Errno);
  return text ? text : "-";
}

std::string SystemCallMessage(std::string_view Command, std::int32_t Result,
                              const std::string& Args, int Errno) {
  return Format("%s(%s) = %d -> 0x%x [%s]", Command, Args, Result, Errno, SystemErrorText(Errno));
}

}  // namespace

EReturnException::EReturnException(std::string Message, std::int64_t Code)
    : Exception(std::move(Message)), fReturnCode(CappedReturnCode(Code)) {}

EIllegalInvocationException::EIllegalInvocationException(std::string_view ClassName,
                                                         std::string_view Method)
    : Exception(std::string(ClassName) + "." + std::string(Method)) {}

EUnknownFileFormatException::EUnknownFileFormatException(std::string_view FiletypeName,
                                                         std::int32_t HeaderSize)
    : Exception(HeaderSize >= 0 ? Format("%s [header=%u]", FiletypeName, HeaderSize)
                                : std::string(FiletypeName)) {}

ESystemException::ESystemException(std::string_view Command, std::int32_t Result,
                                   std::initializer_list<std::string_view> Args)
    : EOSError({}, Result), fErrno(errno) {
  fMessage = SystemCallMessage(Command, Result, JoinArgs(Args), fErrno);
}

ESystemException::ESystemException(std::string_view Command, std::int32_t Result,
                                   const std::vector<std::string>& Args)
    : EOSError({}, Result), fErrno(errno) {
  fMessage = SystemCallMessage(Command, Result, JoinArgs(Args), fErrno);
}

EInsufficientDiskSpaceException::EInsufficientDiskSpaceException(std::string_view Path,
                                                                 std::int64_t Size,
                                                                 std::int64_t Free)
    : Exception(Format("%s (%u) > %u", Path, Size, Free)) {}

EBufferOverrunException::EBufferOverrunException(std::uint64_t Buffer, std::uint32_t Size,
                                                 std::uint32_t Cursor, std::string_view Msg)
    : Exception(Format("@%.10x:%u < %u (%s)", Buffer, Size, Cursor, Msg)) {}

EEntityException::EEntityException(std::string_view AEntity, std::int32_t AId)
    : Exception(AId > 0 ? std::string(AEntity) + "#" + std::to_string(AId)
                        : std::string(AEntity)) {}

}  // namespace qardoa
