#include "kernel/globals/kernel_info/kernel_info_fields.h"

#include "framework/base/format.h"
#include "framework/text/regex.h"

namespace qardoa::krn {

std::uint32_t HKrninfoFields::ToInteger(const TKrninfoFields& Fields) noexcept {
  return static_cast<std::uint32_t>(Fields.to_ulong());
}

TKrninfoFields HKrninfoFields::FromInteger(std::uint32_t Value) noexcept {
  return TKrninfoFields(Value & ((1u << kKrninfoFieldCount) - 1));
}

std::string HStatus_AuthinfoSMS::ToString(Status_AuthinfoSMS Status) {
  switch (Status) {
    case sasSendFailed:
      return "Не удалось отправить SMS-сообщение";
    case sasModuleNotReady:
      return "Модуль отправки SMS-сообщений не готов!";
    case sasSendError:
      return "Ошибка при отправке SMS-сообщения";
    case sasNone:
      return {};
    case sasSent:
      return "SMS-сообщение успешно отправлено";
    case sasSending:
      return "SMS-сообщение отправляется...";
    case sasAccepted:
      return "SMS-сообщение принято для отправки";
  }
  return Format("Status_AuthinfoSMS#%d", static_cast<std::int32_t>(Status));
}

bool ParseDatedLogName(const std::string& FileName, TDateTime& Day, std::string& Name) {
  static const TRegex pattern(
      "^([0-9]{4})(0[1-9]|1[0-2])(0[1-9]|1[0-9]|2[0-9]|3[0-1])_([a-zA-Z0-9]+).log");
  const auto match = pattern.Search(FileName);
  if (!match) {
    Name.clear();
    return false;
  }
  Day = EncodeDate(std::stoi((*match)[1]), std::stoi((*match)[2]), std::stoi((*match)[3]));
  Name = (*match)[4];
  return true;
}

}  // namespace qardoa::krn
