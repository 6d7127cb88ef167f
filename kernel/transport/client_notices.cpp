#include "kernel/transport/client_notices.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/client_send_switches.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/gprs/tcp_channels.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kGprsFailEvent = 837;
constexpr std::int32_t kGprsRestoredEvent = 838;
constexpr std::int32_t kDatabaseManagerCode = 20;
constexpr std::int32_t kKernelMonitorCode = 99;
constexpr std::int32_t kVideoCredentialsCommand = 7;

std::string Element(const char* Name, const std::string& Value) {
  return "<" + std::string(Name) + ">" + Value + "</" + Name + ">";
}

std::string Element(const char* Name, std::int64_t Value) { return Element(Name, std::to_string(Value)); }

std::shared_ptr<TKrnCorraSender> NoticeSender() {
  return KrnUseCorraSendQueue.load() ? KrnCorraSender() : nullptr;
}

// A notice for every client: through the sender when the queue is on, else directly.
void NoticeToAll(const std::string& Xml, const char* Where) {
  if (auto sender = NoticeSender()) {
    try {
      sender->PushMSG(-1, 0, -1, Xml, 0, 0);
    } catch (const std::exception& E) {
      KrnLogError(std::string(Where) + "(thread)", E.what());
    }
    return;
  }
  SendXmlDataToClients2(Xml, true);
}

std::string CodepageBytes(const std::string& Text, const char* Where) {
  std::string bytes;
  if (!TryStrToCodepage(Text, bytes, false)) KrnLogError(Where, "ConvertError(\"" + Text + "\")");
  return bytes;
}

std::string Notice801(std::int32_t A, std::int32_t B, const std::string& Text, const char* Where) {
  std::string body(8, '\0');
  std::memcpy(body.data(), &A, 4);
  std::memcpy(body.data() + 4, &B, 4);
  return body + CodepageBytes(Text, Where);
}

struct TTermRegister {
  std::mutex Lock;
  std::vector<std::uint64_t> Links;
};

TTermRegister& TermRegister() {
  static TTermRegister reg;
  return reg;
}

bool SendModeNotice(const TDeviceModeChangedBody& Body, std::int32_t AppCode) {
  if (auto sender = NoticeSender())
    return sender->PushBinData(AppCode, 0, 0, sizeof Body, kDeviceModeChangedCode, &Body);
  return SendSmallBufferDataToClientByLink2(&Body, sizeof Body, kDeviceModeChangedCode, 0, AppCode);
}

}  // namespace

void SendXmlResultCommand(std::int32_t Id, const std::string& OperatorName, const std::string& Message) {
  try {
    if (!KrnRunning.load()) return;
    SendXmlDataToClientsByAcCode2("<xmlResultCommand>" + Element("ID", Id) + Element("OPNAME", OperatorName) +
                                      Element("Msg", Message) + "</xmlResultCommand>",
                                  kDatabaseManagerCode);
  } catch (const std::exception& E) {
    KrnLogError("SendXmlResultCommand", E.what());
  }
}

void SendEVENTKERNEL(const std::string& Text) {
  try {
    if (!KrnRunning.load()) return;
    SendXmlDataToClientsByAcCode2("<EVENTKERNEL>" + FormatDT("dd/mm/yy hh:nn:ss", Now()) + " " + Text + "</EVENTKERNEL>",
                                  kKernelMonitorCode);
  } catch (const std::exception& E) {
    KrnLogError("SendEVENTKERNEL", E.what());
  }
}

void SendMSGBox(const std::string& Text, std::int64_t Color, std::int32_t Time) {
  try {
    if (!KrnRunning.load()) return;
    NoticeToAll("<MESSAGEBOX>" + Element("Message", Text) + Element("Color", Color) + Element("Time", Time) +
                    "</MESSAGEBOX>",
                "SendMSGBox");
  } catch (const std::exception& E) {
    KrnLogError("SendMSGBox", E.what());
  }
}

void SendDeviceParamStuffToClients(std::int32_t DeviceId, std::int32_t ParamNumber, const std::string& Value,
                                   bool IsNew, const std::string& P1, bool Bare) {
  try {
    if (!KrnRunning.load()) return;
    std::string xml = "<DeviceParamStuff>" + Element("DeviceId", DeviceId) +
                      (IsNew ? "<Result>New</Result>" : "<Result>Old</Result>") + Element("ParamNumber", ParamNumber);
    xml += Bare ? Value : Element("ParamValue", Value);
    if (!P1.empty()) xml += Element("Param1", P1);
    NoticeToAll(xml + "</DeviceParamStuff>", "SendDeviceParamStuffToClients");
  } catch (const std::exception& E) {
    KrnLogError("SendDeviceParamStuffToClients", E.what());
  }
}

void SendDeviceCmdResultToClients(std::int32_t DeviceId, bool Good, const std::string& ResultInfo,
                                  const std::string& P1) {
  try {
    if (!KrnRunning.load()) return;
    std::string xml = "<DeviceActionResult>" + Element("DeviceId", DeviceId) +
                      (Good ? "<Result>Good</Result>" : "<Result>NotGood</Result>") + Element("ResultInfo", ResultInfo);
    if (!P1.empty()) xml += Element("Param1", P1);
    NoticeToAll(xml + "</DeviceActionResult>", "SendDeviceCmdResultToClients");
  } catch (const std::exception& E) {
    KrnLogError("SendDeviceCmdResultToClients", E.what());
  }
}

void SendCmdResultToClients(std::int32_t CustId, std::int32_t Status, std::int32_t StatusExt, bool Good,
                            const std::string& Password, const std::string& P1, std::int32_t P2,
                            std::int32_t DelayMs, std::uint64_t Link) {
  try {
    if (!KrnRunning.load()) return;
    std::string xml = "<ActionResult>" + Element("CustId", CustId);
    xml += Good ? "<Result>Good</Result>" + Element("Psw", Password) : std::string("<Result>NotGood</Result>");
    if (!P1.empty()) xml += Element("Param1", P1);
    if (P2 != -1) xml += Element("Param2", P2);
    xml += Element("status", Status) + Element("statusext", StatusExt) + "</ActionResult>";
    const bool toOne = Link != 0 && Link != kNoLink32;
    if (KrnUseCorraSendQueue.load() || DelayMs > 0) {
      if (auto sender = KrnCorraSender()) {
        if (sender->PushMSG(-1, toOne ? Link : 0, -1, xml, 0, DelayMs)) return;
      }
    }
    if (toOne)
      SendXmlDataToClientByLink(xml, Link, false);
    else
      SendXmlDataToClients2(xml, true);
  } catch (const std::exception& E) {
    KrnLogError("SendCmdResultToClients", E.what());
  }
}

void SendDeviceFailWarningToClients(std::int32_t DeviceId, const std::string& FailInfo, const std::string& RangeList,
                                    const std::string& P1) {
  try {
    if (!KrnRunning.load()) return;
    std::string xml = "<DeviceFailWarning>" + Element("DeviceId", DeviceId);
    if (!P1.empty()) xml += Element("Param1", P1);
    xml += Element("FailInfo", FailInfo) + Element("RangeList", RangeList) + "</DeviceFailWarning>";
    NoticeToAll(xml, "SendDeviceFailWarningToClients");
  } catch (const std::exception& E) {
    KrnLogError("SendDeviceFailWarningToClients", E.what());
  }
}

void SendDebugInfoToClients2(const void* Data, std::int32_t Size, const std::string& ObjectText, bool IsCommand,
                             bool MayQueue) {
  try {
    if (!KrnRunning.load()) return;
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(Data),
                                              Data != nullptr && Size > 0 ? static_cast<std::size_t>(Size) : 0);
    const std::string xml = "<MSG_COMM_LOG>" + Element("datetime", FloatToKrnStr(Now())) +
                            Element("object", XMLEscapeAngles(ObjectText)) + Element("code", BufToHexStrSep(bytes, ' ')) +
                            (IsCommand ? "<msg>command</msg>" : "<msg>message</msg>") + "</MSG_COMM_LOG>";
    std::shared_ptr<TKrnCorraSender> sender;
    if (KrnUseCorraSendQueue.load() || MayQueue) sender = KrnCorraSender();
    std::vector<std::uint8_t> frame;
    if (!sender && XmlFrameForClients(xml, frame) != TXmlFrameResult::Ok) {
      KrnLogError("SendDebugInfoToClients2", "ConvertError(\"" + xml + "\")");
      return;
    }
    std::int32_t index = 0;
    WalkLinks([&](TLinkInfo& R) {
      const std::int32_t i = index++;
      try {
        if (R.LoadIsDisconnected() || !R.LoadDebugInfoEnabled()) return true;
        if (sender)
          sender->PushMSG(-1, R.link, -1, xml, 0, 0);
        else
          KrnServerSendMsg(R.link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
      } catch (const std::exception& E) {
        KrnLogError("SendDebugInfoToClients2(idx=" + std::to_string(i) + ")", E.what());
      }
      return true;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendDebugInfoToClients2(\?\?\?\?)", E.what());
  }
}

bool SendDeviceModeChangedEvent(std::int32_t ObjId, std::int32_t Value, std::int32_t Mode, std::int32_t AppCode,
                                std::int64_t Value2) {
  try {
    if (!KrnRunning.load()) return false;
    if (Mode == 2 || Mode == 3) {
      TkrnObjCh* cache = kc.load();
      if (cache != nullptr && cache->Get_ObjectById(ObjId, "SendDeviceModeChangedEvent") != nullptr)
        DoUpdateRARMTermInfo(cache->Get_LabelByObjId(ObjId),
                             KrnEventCodeToStr(Mode == 2 ? kGprsFailEvent : kGprsRestoredEvent), ObjId, 0, false,
                             kNoLink32);
    }
    TDeviceModeChangedBody body;
    body.ObjId = ObjId;
    body.Value = Value;
    body.Value2 = Value2;
    body.Mode = Mode;
    bool ok = SendModeNotice(body, AppCode);
    if (AppCode == 4)
      for (const std::int32_t code : {24, 25, 29, 30}) ok = SendModeNotice(body, code) && ok;
    return ok;
  } catch (const std::exception& E) {
    KrnLogError("SendDeviceModeChangedEvent", E.what());
    return false;
  }
}

std::int32_t sendNotice2ClientsByAcCode(std::int32_t A, std::int32_t B, const std::string& Text,
                                        std::int32_t AppCode) {
  try {
    if (!KrnRunning.load()) return 0;
    const std::string body = Notice801(A, B, Text, "sendNotice2ClientsByAcCode");
    return std::max(0, SendBufferDataToClientsByAcCode2(body.data(), static_cast<std::int32_t>(body.size()),
                                                        kChangeNoticeCode, AppCode));
  } catch (const std::exception& E) {
    KrnLogError("sendNotice2ClientsByAcCode", E.what());
    return 0;
  }
}

std::int32_t sendNotice2ClientsByAcCodeEx(std::int32_t A, std::int32_t B, const std::string& Text,
                                          std::int32_t AppCode, std::uint64_t SkipLink) {
  try {
    if (!KrnRunning.load()) return 0;
    const std::string body = Notice801(A, B, Text, "sendNotice2ClientsByAcCodeEx");
    return std::max(0, SendBufferDataToClientsByAcCodeEx2(body.data(), SkipLink, static_cast<std::int32_t>(body.size()),
                                                          kChangeNoticeCode, AppCode));
  } catch (const std::exception& E) {
    KrnLogError("sendNotice2ClientsByAcCodeEx", E.what());
    return 0;
  }
}

bool UpdateRarmTermRegister(std::uint64_t Link, bool Add) {
  try {
    TTermRegister& reg = TermRegister();
    std::lock_guard lock(reg.Lock);
    const auto found = std::find(reg.Links.begin(), reg.Links.end(), Link);
    if (found != reg.Links.end() && !Add) {
      reg.Links.erase(found);
      return true;
    }
    if (found == reg.Links.end() && Add) {
      reg.Links.push_back(Link);
      return true;
    }
    return false;
  } catch (const std::exception& E) {
    KrnLogError("krn_netstuff.UpdateRarmTermRegister", E.what());
    return false;
  }
}

void GetRarmTermList(std::vector<std::uint64_t>& Links) {
  try {
    TTermRegister& reg = TermRegister();
    std::lock_guard lock(reg.Lock);
    Links = reg.Links;
  } catch (const std::exception& E) {
    KrnLogError("krn_netstuff.GetRarmTermList", E.what());
  }
}

void ClearRarmTermRegister() {
  TTermRegister& reg = TermRegister();
  std::lock_guard lock(reg.Lock);
  reg.Links.clear();
}

std::int32_t DoUpdateRARMTermInfo(const std::string& Source, const std::string& Data, std::int32_t ObjId,
                                  std::int32_t LineMark, bool WithBalance, std::uint64_t Link) {
  try {
    if (!KrnRunning.load() || Source.empty() || Data.empty()) return -1;
    const std::string text = Format("<SOURCE>%s</SOURCE><DATA>%s</DATA><OBJID>%d</OBJID><LINE_MARK>%d</LINE_MARK>",
                                    Source, Data, ObjId, LineMark);
    if (auto sender = KrnCorraSender()) return sender->PushTermData(text, Link, WithBalance) ? 1 : -1;
    const std::string bytes = CodepageBytes(text, "DoUpdateRARMTermInfo");
    const auto size = static_cast<std::int32_t>(bytes.size());
    std::int32_t result = 0;
    if (Link != kNoLink32) {
      SendBufferDataToClientByLink2(bytes.data(), size, kTerminalMessageCode, Link);
      result = 1;
    }
    std::vector<std::uint64_t> terminals;
    GetRarmTermList(terminals);
    for (const std::uint64_t terminal : terminals) {
      if (terminal == Link) continue;
      if (WithBalance) SendBufferDataToClientByLink2(bytes.data(), size, kTerminalBalanceCode, terminal);
      SendBufferDataToClientByLink2(bytes.data(), size, kTerminalMessageCode, terminal);
      ++result;
    }
    return result;
  } catch (const std::exception& E) {
    KrnLogError("DoUpdateRARMTermInfo(SourceInfo:\"" + Source + "\" DataInfo:\"" + Data + "\"", E.what());
    return -1;
  }
}

void GetConnectionInfoXML2(std::string& Text) {
  try {
    Text = "<ListConnect>";
    WalkLinks([&](TLinkInfo& R) {
      try {
        if (R.LoadIsDisconnected()) return true;
        char handle[32];
        std::snprintf(handle, sizeof handle, "%.15llu", static_cast<unsigned long long>(R.link));
        const std::int32_t opId = R.LoadOp_Id();
        std::string item = "<Connect><Program AppType=\"" + std::to_string(R.appType) + "\">" +
                           KrnAppCodeToStr(R.appType, false, false) + "</Program>";
        item += Format("<Ip>%s:%d {%s}</Ip>", IPaddress2Str(static_cast<std::uint32_t>(R.ip)), std::int32_t{R.port},
                       XMLEscapeAngles(R.GetHostName()));
        item += Element("Handle", std::string(handle));
        item += opId >= 1 ? "<Operator id=\"" + std::to_string(opId) + "\">" : std::string("<Operator>");
        item += XMLEscapeAngles(R.GetoperatorName()) + "</Operator>";
        item += Element("Version", XMLEscapeAngles(R.GetVersion()));
        item += Element("ConnectTime", FloatToKrnStr(R.ConnectTime)) + "</Connect>";
        Text += item;
      } catch (const std::exception& E) {
        KrnLogError("GetConnectionInfoXML2(уже отключился?)", E.what());
      }
      return true;
    });
    Text += "</ListConnect>";
  } catch (const std::exception& E) {
    KrnLogError("GetConnectionInfoXML2", E.what());
  }
}

void SendVideoClientCommand(std::uint8_t Command, const std::string& Text) {
  try {
    if (!KrnRunning.load()) return;
    std::string bytes;
    TryStrToCodepage(Text, bytes, false);
    // A text longer than the packet buffer is cut to fit.
    bytes.resize(std::min(bytes.size(), kVideoPacketBuffer - kVideoPacketHeader));
    std::vector<std::uint8_t> packet(kVideoPacketBuffer, 0);
    std::memcpy(packet.data(), "VIPAKSRU", 8);
    const std::int32_t kind = 19;
    const auto length = static_cast<std::int32_t>(bytes.size() + 1);
    std::memcpy(packet.data() + 8, &kind, 4);
    std::memcpy(packet.data() + 12, &length, 4);
    packet[16] = Command;
    std::memcpy(packet.data() + kVideoPacketHeader, bytes.data(), bytes.size());
    const std::int32_t result = qzephSend(KrnVideoClientChannel.load(), packet.data(),
                                          static_cast<std::int32_t>(kVideoPacketHeader + bytes.size()));
    const std::string shown = Command == kVideoCredentialsCommand ? "\"****\"=\"******\"" : Text;
    WriteToNamedLog("video", Format(" Отправили команду ВИДЕОКЛИЕНТУ (ErrCode = %d) : %d; %s", result,
                                    static_cast<std::int32_t>(Command), shown),
                    true, 0);
  } catch (const std::exception& E) {
    KrnLogError("SendVideoClientCommand", E.what());
  }
}

}  // namespace qardoa::krn
