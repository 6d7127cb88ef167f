// What the feeds take from the kernel around them: the clock, the database-access flag,
// the setting for work while the database is defragmented, the record filler and the
// client sender. Each has the kernel's own default; tests replace single parts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;
struct TEventRec;
struct TEventFullInfoRecord;

// The client sender as the feeds use it.
struct TFeedSender {
  // The sender exists: without it nothing is pushed.
  std::function<bool()> Exists;
  // Queues Data for Link under Code, closed by EndXML when it is not empty; false when the
  // sender refused the item.
  std::function<bool(std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link,
                     const std::string& EndXML)>
      PushMSData;
  // Queues an XML text for Link.
  std::function<bool(std::uint64_t Link, const std::string& Xml)> PushMSG;
  // Sends Data under Code, closed by EndXML, to every client of application code AcCode
  // at once (not through the sender thread).
  std::function<void(std::span<const std::uint8_t> Data, std::uint16_t Code, const std::string& EndXML,
                     std::int32_t AcCode)>
      SendMSDataToClientsByAcCode2;
  // Sends Data to Link at once as one framed message of Code.
  std::function<void(std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link)>
      SendBufferDataToClientByLink2;
  // Sends Data under Code, closed by EndXML, to every connected client at once.
  std::function<void(std::span<const std::uint8_t> Data, std::uint16_t Code, const std::string& EndXML)>
      SendMSDataToClients2;
  // Sends Data to Link at once as one uncompressed message of Code.
  std::function<bool(std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link)>
      SendBinDataToClientByLink;
  // Sends the packed Data (RawSize bytes unpacked) under Code, then the end marker EndXML,
  // to Link at once; Data may be empty.
  std::function<bool(std::span<const std::uint8_t> Data, std::int32_t RawSize, std::uint16_t Code,
                     std::uint64_t Link, const std::string& EndXML)>
      SendBufDataToClientByLink;
  // Sends Data compressed, in blocks under Code closed by EndXML, to Link at once.
  std::function<bool(std::span<const std::uint8_t> Data, std::uint16_t Code, std::uint64_t Link,
                     const std::string& EndXML)>
      SendMSDataToClientByLink;
  // Sends an XML text to Link at once.
  std::function<void(std::uint64_t Link, const std::string& Xml)> SendXmlDataToClientByLink;
  // Sends an XML text to every connected client, through the sender thread when it runs.
  std::function<void(const std::string& Xml)> SendXmlDataToClients2;
  // Sends an XML text to every client of application code AcCode.
  std::function<void(const std::string& Xml, std::int32_t AcCode)> SendXmlDataToClientsByAcCode2;
};

// One call of the live feed, as a trace sees it.
struct TEventFeedCall {
  std::uint64_t Link = 0;
  std::int32_t progType = 0;
  std::int32_t cntEvent = 0;
  bool checkLastEventSend = false;
};

struct TFeedEnvironment {
  std::function<TDateTime()> Now;
  std::function<bool()> DBAccessAllowed;
  std::function<bool()> WorkWhileDefrag;
  std::function<bool(TDM_44& DM, const TEventRec& ER, TEventFullInfoRecord& EER,
                     const std::string& PreviosFunction)>
      FillEventRec;
  TFeedSender Sender;
  // Told of every call of the live feed before its gates; none by default.
  std::function<void(const TEventFeedCall&)> OnEventFeedCall;
};

// The kernel's defaults.
TFeedEnvironment DefaultFeedEnvironment();
// The environment in force; a copy made once per change, shared by the feeds.
std::shared_ptr<const TFeedEnvironment> FeedEnvironment();
// Replaces the environment; parts left empty take their defaults.
void SetFeedEnvironment(TFeedEnvironment Environment);
void ResetFeedEnvironment();

}  // namespace qardoa::krn
