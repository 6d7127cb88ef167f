// Code page 866, the DOS Cyrillic page in which devices write their event logs and the
// kernel sends journal headers. One byte is one UTF-16 code unit either way; byte FF reads
// as a plain space, and characters outside the page write as "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::helpers {

class OEM866 {
 public:
  static const OEM866& Instance();

  std::u16string decode(const std::uint8_t* Bytes, std::size_t Count) const;
  std::u16string decode(std::string_view Bytes) const {
    return decode(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::string encode(std::u16string_view Text) const;

 private:
  OEM866() = default;
};

}  // namespace qardoa::helpers
