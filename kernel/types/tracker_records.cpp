#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

char TDATAMPOMessage::GetLastCommandChar() const noexcept {
  if (fLastCommand.Length() == 0) return 0;
  return static_cast<char>(fLastCommand.Bytes[1]);
}

void TDATAMPOMessage::SetLastCommandChar(char C) noexcept {
  if (fLastCommand.Length() == 0) fLastCommand.Bytes[0] = 1;
  fLastCommand.Bytes[1] = static_cast<std::uint8_t>(C);
}

}  // namespace qardoa::krn
