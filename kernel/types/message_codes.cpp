#include "kernel/types/message_codes.h"

#include "kernel/types/code_table.h"

namespace qardoa::krn {

std::string KrnMsgCodeToStr(std::int32_t Code) {
  const std::string_view text = MsgCodeText(Code);
  if (!text.empty()) return std::string(text);
  return TextWithNumber("Код = ", Code);
}

}  // namespace qardoa::krn
