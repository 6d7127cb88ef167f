#include "kernel/feeds/feed_environment.h"

#include <mutex>
#include <utility>
#include <vector>

#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/event_records.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

// pending: client transport (sending to many clients)
// Each link of the code that is not being closed gets the data at once.
void SendDataToAppCode(std::span<const std::uint8_t> Data, std::uint16_t Code, const std::string& EndXML,
                       std::int32_t AcCode) {
  if (Data.empty()) return;
  std::vector<std::uint64_t> links;
  WalkLinks([&](TLinkInfo& R) {
    if (R.appType == AcCode && !R.LoadIsDisconnected()) links.push_back(std::uint64_t{R.link});
    return true;
  });
  for (const std::uint64_t link : links) {
    SendBufMSDataToClientByLink(Data.data(), static_cast<std::int32_t>(Data.size()), static_cast<std::int16_t>(Code),
                                link, EndXML, true);
  }
}

// pending: client sender thread
// Until the sender thread exists its items go out at once, by the same one-link sends the
// thread uses for them.
TFeedSender DirectLinkSender() {
  TFeedSender s;
  s.Exists = [] { return KrnRunning.load() && serverhandle.load() != 0; };
  s.PushMSData = [](std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link,
                    const std::string& EndXML) {
    if (Data.empty()) return false;
    const auto code = static_cast<std::int16_t>(Code);
    const auto size = static_cast<std::int32_t>(Data.size());
    if (EndXML.empty()) return SendBinDataToClientByLink(Data.data(), code, Link, size, true);
    return SendBufMSDataToClientByLink(Data.data(), size, code, Link, EndXML, true);
  };
  s.PushMSG = [](std::uint64_t Link, const std::string& Xml) {
    SendXmlDataToClientByLink(Xml, Link, false);
    return true;
  };
  s.SendMSDataToClientsByAcCode2 = [](std::span<const std::uint8_t> Data, std::uint16_t Code,
                                      const std::string& EndXML, std::int32_t AcCode) {
    SendDataToAppCode(Data, Code, EndXML, AcCode);
  };
  s.SendBufferDataToClientByLink2 = [](std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link) {
    SendBufferDataToClientByLink2(Data.data(), static_cast<std::int32_t>(Data.size()), static_cast<std::int16_t>(Code),
                                  Link);
  };
  s.SendMSDataToClients2 = [](std::span<const std::uint8_t> Data, std::uint16_t Code, const std::string& EndXML) {
    TKrnMemoryStream ms;
    ms.Bytes.assign(Data.begin(), Data.end());
    SendMSDataToClients2(ms, static_cast<std::int16_t>(Code), EndXML, false);
  };
  s.SendBinDataToClientByLink = [](std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link) {
    return SendBinDataToClientByLink(Data.data(), static_cast<std::int16_t>(Code), Link,
                                     static_cast<std::int32_t>(Data.size()), false);
  };
  s.SendBufDataToClientByLink = [](std::span<const std::uint8_t> Data, std::int32_t RawSize, std::uint16_t Code,
                                   std::uint64_t Link, const std::string& EndXML) {
    return SendBufDataToClientByLink(Data.empty() ? nullptr : Data.data(), static_cast<std::int32_t>(Data.size()),
                                     RawSize, static_cast<std::int16_t>(Code), Link, EndXML);
  };
  s.SendMSDataToClientByLink = [](std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link,
                                  const std::string& EndXML) {
    TKrnMemoryStream ms;
    ms.Bytes.assign(Data.begin(), Data.end());
    return SendMSDataToClientByLink(ms, static_cast<std::int16_t>(Code), Link, EndXML, true);
  };
  s.SendXmlDataToClientByLink = [](std::uint64_t Link, const std::string& Xml) {
    SendXmlDataToClientByLink(Xml, Link, false);
  };
  s.SendXmlDataToClients2 = [](const std::string& Xml) { SendXmlDataToClients2(Xml, true); };
  s.SendXmlDataToClientsByAcCode2 = [](const std::string& Xml, std::int32_t AcCode) {
    SendXmlDataToClientsByAcCode2(Xml, AcCode);
  };
  return s;
}

struct TFeedEnvironmentSlot {
  std::mutex Lock;
  std::shared_ptr<const TFeedEnvironment> Current;
};

TFeedEnvironmentSlot& FeedEnvironmentSlot() {
  static TFeedEnvironmentSlot slot{{}, std::make_shared<const TFeedEnvironment>(DefaultFeedEnvironment())};
  return slot;
}

void StoreFeedEnvironment(std::shared_ptr<const TFeedEnvironment> Environment) {
  TFeedEnvironmentSlot& slot = FeedEnvironmentSlot();
  std::lock_guard lock(slot.Lock);
  slot.Current = std::move(Environment);
}

}  // namespace

TFeedEnvironment DefaultFeedEnvironment() {
  TFeedEnvironment e;
  e.Now = [] { return KrnNow(); };
  e.DBAccessAllowed = [] { return KrnThreadsDBAllowed.load(); };
  e.WorkWhileDefrag = [] { return KrnExecWoDBConnect.load(); };
  e.FillEventRec = [](TDM_44& DM, const TEventRec& ER, TEventFullInfoRecord& EER,
                      const std::string& PreviosFunction) {
    return DM.xFillInFullEventRec(ER, EER, PreviosFunction);
  };
  e.Sender = DirectLinkSender();
  return e;
}

std::shared_ptr<const TFeedEnvironment> FeedEnvironment() {
  TFeedEnvironmentSlot& slot = FeedEnvironmentSlot();
  std::lock_guard lock(slot.Lock);
  return slot.Current;
}

void SetFeedEnvironment(TFeedEnvironment Environment) {
  TFeedEnvironment d = DefaultFeedEnvironment();
  if (!Environment.Now) Environment.Now = std::move(d.Now);
  if (!Environment.DBAccessAllowed) Environment.DBAccessAllowed = std::move(d.DBAccessAllowed);
  if (!Environment.WorkWhileDefrag) Environment.WorkWhileDefrag = std::move(d.WorkWhileDefrag);
  if (!Environment.FillEventRec) Environment.FillEventRec = std::move(d.FillEventRec);
  if (!Environment.Sender.Exists) Environment.Sender.Exists = std::move(d.Sender.Exists);
  if (!Environment.Sender.PushMSData) Environment.Sender.PushMSData = std::move(d.Sender.PushMSData);
  if (!Environment.Sender.PushMSG) Environment.Sender.PushMSG = std::move(d.Sender.PushMSG);
  if (!Environment.Sender.SendMSDataToClientsByAcCode2)
    Environment.Sender.SendMSDataToClientsByAcCode2 = std::move(d.Sender.SendMSDataToClientsByAcCode2);
  if (!Environment.Sender.SendBufferDataToClientByLink2)
    Environment.Sender.SendBufferDataToClientByLink2 = std::move(d.Sender.SendBufferDataToClientByLink2);
  if (!Environment.Sender.SendMSDataToClients2)
    Environment.Sender.SendMSDataToClients2 = std::move(d.Sender.SendMSDataToClients2);
  if (!Environment.Sender.SendBinDataToClientByLink)
    Environment.Sender.SendBinDataToClientByLink = std::move(d.Sender.SendBinDataToClientByLink);
  if (!Environment.Sender.SendBufDataToClientByLink)
    Environment.Sender.SendBufDataToClientByLink = std::move(d.Sender.SendBufDataToClientByLink);
  if (!Environment.Sender.SendMSDataToClientByLink)
    Environment.Sender.SendMSDataToClientByLink = std::move(d.Sender.SendMSDataToClientByLink);
  if (!Environment.Sender.SendXmlDataToClientByLink)
    Environment.Sender.SendXmlDataToClientByLink = std::move(d.Sender.SendXmlDataToClientByLink);
  if (!Environment.Sender.SendXmlDataToClients2)
    Environment.Sender.SendXmlDataToClients2 = std::move(d.Sender.SendXmlDataToClients2);
  if (!Environment.Sender.SendXmlDataToClientsByAcCode2)
    Environment.Sender.SendXmlDataToClientsByAcCode2 = std::move(d.Sender.SendXmlDataToClientsByAcCode2);
  StoreFeedEnvironment(std::make_shared<const TFeedEnvironment>(std::move(Environment)));
}

void ResetFeedEnvironment() {
  StoreFeedEnvironment(std::make_shared<const TFeedEnvironment>(DefaultFeedEnvironment()));
}

}  // namespace qardoa::krn
