#include "kernel/globals/firmware_file.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "framework/system/atomic_file.h"
#include "framework/system/system_utils.h"
#include "framework/text/code_page.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

constexpr std::string_view kFWSignature = "QRD11";

std::string FWFailure(std::string_view Message, const std::string& FileName) {
  return std::string(Message) + " \"" + FileName + "\"!";
}

}  // namespace

bool CheckFWImage(std::span<const std::uint8_t> Image, const std::string& FileName,
                  std::string& Text, std::uint8_t& Checksum) {
  Checksum = 0;
  const std::size_t size = Image.size();
  std::uint32_t length = 0;
  if (size >= 4) std::memcpy(&length, Image.data(), 4);
  if (size < kFWHeaderSize || static_cast<std::uint64_t>(length) + kFWHeaderSize != size) {
    Text = FWFailure("Неверный размер файла", FileName);
    return false;
  }
  const std::span<const std::uint8_t> payload = Image.subspan(kFWHeaderSize);
  Checksum = Crc8Maxim(payload);
  if (Checksum != Image[4]) {
    Text = FWFailure("Неверный КС(CRC8) файла", FileName);
    return false;
  }
  // The signature starts in the payload and below size - 9.
  const std::string_view bytes(reinterpret_cast<const char*>(Image.data()), size);
  for (std::size_t at = kFWHeaderSize; at + 9 < size; ++at) {
    if (bytes.compare(at, kFWSignature.size(), kFWSignature) != 0) continue;
    std::size_t end = at;
    while (end < size && bytes[end] != '\0' && bytes[end] != ' ') ++end;
    Text = DecodeBytes(bytes.substr(at, end - at), KernelCodePage());
    return true;
  }
  Text = FWFailure("Сигнатура прошивки не найдена в файле", FileName);
  return false;
}

bool CheckFWFile(const std::string& FileName, std::string& Text, std::int64_t& Size,
                 std::uint8_t& Checksum) {
  Checksum = 0;
  Size = 0;
  Text = FWFailure("Неверное имя файла", FileName);
  try {
    const std::int64_t size = FileSizeOrNone(FileName);
    if (size <= 0) return false;
    Size = size;
    std::string bytes;
    bool read = false;
    try {
      read = ReadWholeFile(FileName, bytes);
    } catch (const std::exception&) {
      read = false;
    }
    if (!read) {
      Text = FWFailure("Ошибка чтения файла", FileName);
      return false;
    }
    return CheckFWImage(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size()),
        FileName, Text, Checksum);
  } catch (const std::exception& e) {
    KrnLogError("CheckFWFile(\"" + FileName + "\",...) :", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
