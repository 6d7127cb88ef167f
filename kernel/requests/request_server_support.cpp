#include "kernel/requests/request_server_support.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "framework/text/code_page.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/requests/krn_login_checker.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"

namespace qardoa::krn {

namespace {

std::atomic<bool> gRegistrationAnswer{true};

struct TSupportRecords {
  std::mutex Lock;
  std::vector<std::int16_t> SecondPieceCodes;
};

TSupportRecords& SupportRecords() {
  static TSupportRecords records;
  return records;
}

}  // namespace

// pending: request-server support
bool CheckRegistration(TCorraNetServerMsgHandler&) { return gRegistrationAnswer.load(); }

void SetCheckRegistrationAnswer(bool Answer) { gRegistrationAnswer.store(Answer); }

// pending: request-server support
bool ApplyAppTypeChange(TCorraNetServerMsgHandler&, std::int16_t AppCode, TLinkInfo& li) {
  if (AppCode <= 0 || AppCode == li.appType) return false;
  li.appType = AppCode;
  return true;
}

// pending: request-server support
bool ServerMessageHandler_p1(TCorraNetMessage& msg, TCorraNetMessage&, TLinkInfo&, const std::uint8_t*,
                             std::int32_t, TDM_44*, TKrnMemoryStream&, TKrnMemoryStream&, const std::string&,
                             std::int32_t, bool&) {
  const std::int16_t code = msg.kod;
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().SecondPieceCodes.push_back(code);
  return false;
}

std::vector<std::int16_t> TakeSecondPieceCodes() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().SecondPieceCodes, {});
}

// pending: request-server support
bool SendTextAsMSData(std::int16_t Code, std::uint64_t Link, const std::string& Text, const std::string& Header,
                      TKrnMemoryStream* Stream) {
  if (Stream == nullptr) return false;
  const std::string bytes = EncodeText(Text, KernelCodePage());
  Stream->Bytes.assign(bytes.begin(), bytes.end());
  Stream->Position = 0;
  return SendMSDataToClientByLink(*Stream, Code, Link, Header, true);
}

// pending: request-server support
bool CheckConnectBan(TCorraNetServerMsgHandler& Handler, TLinkInfo& li) {
  TDM_44* dm = Handler.Module();
  if (dm == nullptr) return false;
  std::string text;
  TLoginResultInfo info;
  if (TKrnLoginChecker::CheckUserLoginEnabled(li.GetoperatorName(), li.Guid, li.appType, dm->DB1, text, info))
    return false;
  SendXmlDataToClientByLink("<BAN_CONN><MSG>" + XMLEscapeAngles(text) + "</MSG></BAN_CONN>", li.link, false);
  return true;
}

// pending: request-server support
void LoadControllerStep2(TCorraNetServerMsgHandler&, std::int32_t ServerId, std::int32_t ControllerId) {
  NotePendingCall("LoadControllerStep2", {ServerId, ControllerId});
}

}  // namespace qardoa::krn
