#include "framework/corra/corra_link_text.h"

#include "framework/base/format.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

void CorraLinkLog(std::string_view Tag, std::uint64_t Handle, TLogLevel Level,
                  std::string_view Text) {
  try {
    TLog* log = TLog::Current();
    if (log == nullptr || !TLog::IsLevel(Level)) return;
    log->Info(Format("%s[%x] %s", Tag, Handle, Text), Level);
  } catch (...) {  // a log line never stops a link
  }
}

void CorraBuildWhoisReply(TCorraMsg& Msg) {
  Msg.Create(crrWhoisReply);
  Msg.PutSmallInt(QardoApp::Code().fValue);
  Msg.PutString(QardoApp::Info(true), true);
}

std::string CorraConnectTimeText(TDateTime Connected) {
  return DateTimeToStrOrEmpty("-", Connected);
}

std::string CorraConnectedForText(TDateTime Connected) {
  return TimeToStrHMS(Now() - Connected);
}

}  // namespace qardoa
