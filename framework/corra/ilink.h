// The one-operation sending interface on which messages are framed.
#pragma once

#include <cstdint>

namespace qardoa {

class ILink {
 public:
  // True when the bytes were accepted for sending.
  virtual bool Send(const void* AData, std::uint32_t ALen) = 0;

 protected:
  ~ILink() = default;
};

}  // namespace qardoa
