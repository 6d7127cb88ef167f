#include "kernel/transport/client_broadcast.h"

#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/text/conversions.h"

#include "kernel/globals/client_send_switches.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/this_computer.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/transport/client_sends.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"
#include "kernel/vehicles/cars_operator.h"

namespace qardoa::krn {

namespace {

using TBcBytes = std::span<const std::uint8_t>;

bool BcRunning() { return KrnRunning.load() && serverhandle.load() != 0; }

bool IsWorkstationCode(std::int32_t Code) { return Code == 4 || Code == 24 || Code == 25; }

bool BcLive(const TLinkInfo& R) { return !R.LoadIsDisconnected(); }

// A client that has not registered is never ready.
bool BcReady(const TLinkInfo& R) {
  if (R.appType == 0) return false;
  return !IsWorkstationCode(R.appType) || R.LoadConnState() == lcsConEstablished;
}

bool BcNotWeb(const TLinkInfo& R) { return R.appType != kWebServiceAppCode; }

TBcBytes BytesOfData(const void* Data, std::int32_t Size) {
  if (Data == nullptr || Size <= 0) return {};
  return {static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size)};
}

// Walks the registry under its read lock with the slot index; Visit answers false to stop.
template <class F>
void WalkIndexed(F&& Visit) {
  std::int32_t index = 0;
  WalkLinks([&](TLinkInfo& R) { return Visit(index++, R); });
}

std::shared_ptr<TKrnCorraSender> QueueSender() {
  if (!KrnUseCorraSendQueue.load()) return nullptr;
  return KrnCorraSender();
}

// The XML message once; every chosen link gets it until an exception stops the walk.
template <class Pick>
void XmlWalk(const std::string& Xml, const char* Where, Pick&& Chosen) {
  if (TrimBlanks(Xml).empty()) return;
  std::vector<std::uint8_t> frame;
  switch (XmlFrameForClients(Xml, frame)) {
    case TXmlFrameResult::ConvertFailed:
      KrnLogError(Where, "ConvertError(\"" + Xml + "\")");
      return;
    case TXmlFrameResult::CompressFailed:
      KrnLogError(Where, "String compression error!");
      return;
    case TXmlFrameResult::Ok:
      break;
  }
  WalkIndexed([&](std::int32_t, TLinkInfo& R) {
    try {
      if (!Chosen(R)) return true;
      KrnServerSendMsg(R.link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
      return true;
    } catch (const std::exception& E) {
      KrnLogError(std::string(Where) + "(\?\?\?\?\?\?\?)", E.what());
      return false;
    }
  });
}

// The frames to every chosen link, each failure logged with the slot index: the number
// of links that took them.
template <class Pick>
std::int32_t FramesWalk(const TLinkFrames& Frames, const char* Where, Pick&& Chosen) {
  std::int32_t taken = 0;
  WalkIndexed([&](std::int32_t Index, TLinkInfo& R) {
    try {
      for (std::int32_t times = Chosen(Index, R); times > 0; --times)
        if (SendLinkFrames(R.link, Frames)) ++taken;
    } catch (const std::exception& E) {
      KrnLogError(std::string(Where) + "(idx=" + std::to_string(Index) + ")", E.what());
    }
    return true;
  });
  return taken;
}

void AllowLog(bool Chosen, std::int32_t Index, const TLinkInfo& R, std::int32_t AcCode) {
  if (!KrnDoLogClientAllowing.load() || R.appType == kWebServiceAppCode) return;
  const std::string who = "Клиенту индекс(" + std::to_string(Index) + ") ip(" +
                          IPaddress2Str(static_cast<std::uint32_t>(R.ip)) + ") AppType(" +
                          std::to_string(R.appType) + ") Login(" + R.GetoperatorName() + ") ";
  WriteToNamedLog("SendedDataToClients",
                  Chosen ? "+ " + who + "разрешена отправка данных для AppType(" + std::to_string(AcCode) + ")"
                         : "- " + who + "Запешена! отправка данных для AppType(" + std::to_string(AcCode) + ")",
                  true, 0);
}

// A code-770 body that is a car node its operator may see.
bool CarNodeVisible(TBcBytes Body, std::int16_t Code, const TLinkInfo& R) {
  if (Code != kObjectModifyCode || Body.size() < sizeof(TKrnConfigTreeNodeRec2)) return false;
  std::int32_t id = 0;
  std::int32_t objType = 0;
  std::memcpy(&id, Body.data() + offsetof(TKrnConfigTreeNodeRec2, id), sizeof id);
  std::memcpy(&objType, Body.data() + offsetof(TKrnConfigTreeNodeRec2, objType), sizeof objType);
  return objType == kCarObjectType && TCarsOperator_i::CheckCarByOperProgId(R.LoadOp_Id(), kVehicleProgramId, id);
}

template <class Visible>
std::int32_t VisibleWalk(const TLinkFrames& Frames, const char* Where, std::int32_t AcCode, Visible&& See) {
  return FramesWalk(Frames, Where, [&](std::int32_t Index, const TLinkInfo& R) {
    const bool chosen = BcLive(R) && BcNotWeb(R) && R.appType == AcCode && See(R);
    AllowLog(chosen, Index, R, AcCode);
    return chosen ? 1 : 0;
  });
}

}  // namespace

void SendXmlDataToClients2(const std::string& Xml, bool MayQueue) {
  try {
    if (!KrnRunning.load()) return;
    if (MayQueue) {
      if (auto sender = QueueSender()) {
        try {
          sender->PushMSG(-1, 0, -1, Xml, 0, 0);
        } catch (const std::exception& E) {
          KrnLogError("SendXmlDataToClients2(thread)", E.what());
        }
        return;
      }
    }
    if (!BcRunning()) return;
    XmlWalk(Xml, "SendXmlDataToClients2",
            [](const TLinkInfo& R) { return BcLive(R) && BcReady(R) && BcNotWeb(R); });
  } catch (const std::exception& E) {
    KrnLogError("SendXmlDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t) {
  NoteSentClientXml(Xml, AcCode);
  try {
    if (!KrnRunning.load() || AcCode == kWebServiceAppCode) return;
    if (auto sender = QueueSender()) {
      try {
        sender->PushMSG(AcCode, 0, -1, Xml, 0, 0);
      } catch (const std::exception& E) {
        KrnLogError("SendXmlDataToClientsByAcCode2(thread)", E.what());
      }
      return;
    }
    if (!BcRunning()) return;
    XmlWalk(Xml, "SendXmlDataToClientsByAcCode2",
            [&](const TLinkInfo& R) { return BcLive(R) && R.appType == AcCode && BcReady(R); });
  } catch (const std::exception& E) {
    KrnLogError("SendXmlDataToClientsByAcCode2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendXmlDataToClientsByOperator2(const std::string& Xml, std::int32_t OperatorId) {
  try {
    if (!KrnRunning.load()) return;
    if (auto sender = QueueSender()) {
      try {
        sender->PushMSG(-1, 0, OperatorId, Xml, 0, 0);
      } catch (const std::exception& E) {
        KrnLogError("SendXmlDataToClientsByOperator2(thread)", E.what());
      }
      return;
    }
    if (!BcRunning()) return;
    XmlWalk(Xml, "SendXmlDataToClientsByOperator2", [&](const TLinkInfo& R) {
      return BcLive(R) && R.LoadOp_Id() == OperatorId && BcReady(R) && BcNotWeb(R);
    });
  } catch (const std::exception& E) {
    KrnLogError("SendXmlDataToClientsByOperator2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendXmlDataToClientsByObjId2(const std::string& Xml, std::int32_t CarId, std::int32_t AcCode,
                                  bool OnlyDebug) {
  try {
    if (!BcRunning() || AcCode == kWebServiceAppCode) return;
    XmlWalk(Xml, "SendXmlDataToClientsByObjId2", [&](const TLinkInfo& R) {
      return BcLive(R) && R.appType == AcCode &&
             TCarsOperator_i::CheckCarByOperProgId(R.LoadOp_Id(), kVehicleProgramId, CarId) &&
             (!OnlyDebug || R.LoadDebugInfoEnabled());
    });
  } catch (const std::exception& E) {
    KrnLogError("SendXmlDataToClientsByObjId2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendBinDataToClients2(const void* Data, std::int32_t Size, std::int16_t Code, bool Compress) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BinFrames(BytesOfData(Data, Size), Code, Compress, frames)) return;
    WalkIndexed([&](std::int32_t, TLinkInfo& R) {
      try {
        if (BcLive(R) && BcReady(R) && BcNotWeb(R)) SendLinkFrames(R.link, frames);
        return true;
      } catch (const std::exception& E) {
        KrnLogError("SendBinDataToClients2(\?\?\?\?\?\?\?)", E.what());
        return false;
      }
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBinDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

std::int32_t SendBufferDataToClients2(const void* Data, std::int32_t Size, std::int16_t Code) {
  try {
    if (!BcRunning()) return -1;
    if (Size < 0 || (Data == nullptr && Size > 0)) return 0;
    const TBcBytes body = BytesOfData(Data, Size);
    const TLinkFrames frames = BufferFrames(body, Code);
    return FramesWalk(frames, "SendBufferDataToClients2", [&](std::int32_t, const TLinkInfo& R) {
      if (!BcLive(R) || !BcNotWeb(R) || R.appType == 0) return 0;
      if (R.appType == kKernelLinkAppCode && !CarNodeVisible(body, Code, R)) return 0;
      return 1;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClients2(\?\?\?\?\?\?\?)", E.what());
    return 0;
  }
}

void SendStrDataToClients2(const std::string& Text, std::int16_t Code) {
  try {
    if (!KrnRunning.load() || Text.empty()) return;
    std::string bytes;
    if (!TryStrToCodepage(Text, bytes, false)) KrnLogError("SendStrDataToClients2", "ConvertError(\"" + Text + "\")");
    SendBufferDataToClients2(bytes.data(), static_cast<std::int32_t>(bytes.size()), Code);
  } catch (const std::exception& E) {
    KrnLogError("SendStrDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

std::int32_t SendBufferDataToClientsByAcCodeEx2(const void* Data, std::uint64_t SkipLink, std::int32_t Size,
                                                std::int16_t Code, std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    if (AcCode == kWebServiceAppCode || Size < 0 || (Data == nullptr && Size > 0)) return 0;
    const TLinkFrames frames = BufferFrames(BytesOfData(Data, Size), Code);
    return FramesWalk(frames, "SendBufferDataToClientsByAcCodeEx2", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && R.appType == AcCode && BcReady(R) && R.link != SkipLink ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClientsByAcCodeEx2(\?\?\?\?\?\?\?)", E.what());
    return 0;
  }
}

std::int32_t SendBufferDataToClientsByAcCode2(const void* Data, std::int32_t Size, std::int16_t Code,
                                              std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    if (AcCode == kWebServiceAppCode || Size < 0 || (Data == nullptr && Size > 0)) return 0;
    const TLinkFrames frames = BufferFrames(BytesOfData(Data, Size), Code);
    return FramesWalk(frames, "SendBufferDataToClientsByAcCode2", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && R.appType == AcCode && BcReady(R) ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClientsByAcCode2(\?\?\?\?\?\?\?)", E.what());
    return 0;
  }
}

std::int32_t SendBufferDataToClientsByObjId2(const void* Data, std::int32_t Size, std::int16_t Code,
                                             std::int32_t CarId, std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    if (AcCode == kWebServiceAppCode || Size < 0 || (Data == nullptr && Size > 0)) return 0;
    const TLinkFrames frames = BufferFrames(BytesOfData(Data, Size), Code);
    return VisibleWalk(frames, "SendBufferDataToClientsByObjId2", AcCode, [&](const TLinkInfo& R) {
      return TCarsOperator_i::CheckCarByOperProgId(R.LoadOp_Id(), kVehicleProgramId, CarId);
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClientsByObjId2(\?\?\?\?\?\?\?)", E.what());
    return 0;
  }
}

std::int32_t SendMSDataToClientsByObjId2(const TKrnMemoryStream& Stream, std::int16_t Code,
                                         const std::string& Header, std::int32_t CarId, std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    TLinkFrames frames;
    if (AcCode == kWebServiceAppCode || !MSDataFrames(Stream.Bytes, Code, Header, true, frames)) return 0;
    return VisibleWalk(frames, "SendMSDataToClientsByObjId2", AcCode, [&](const TLinkInfo& R) {
      return TCarsOperator_i::CheckCarByOperProgId(R.LoadOp_Id(), kVehicleProgramId, CarId);
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientsByObjId2", E.what());
    return 0;
  }
}

std::int32_t SendMSDataToClientsByMapObj(const TKrnMemoryStream& Stream, std::int16_t Code,
                                         const std::string& Header, std::int32_t MapObjId, std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    TLinkFrames frames;
    if (AcCode == kWebServiceAppCode || !MSDataFrames(Stream.Bytes, Code, Header, true, frames)) return 0;
    return VisibleWalk(frames, "SendMSDataToClientsByMapObj", AcCode, [&](const TLinkInfo& R) {
      return TCarsOperator_i::CheckMapObjByOperProgId(R.LoadOp_Id(), kVehicleProgramId, MapObjId);
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientsByMapObj", E.what());
    return 0;
  }
}

void SendMSDataToClients2(const TKrnMemoryStream& Stream, std::int16_t Code, const std::string& Header,
                          bool OnlyWithEvents) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!MSDataFrames(Stream.Bytes, Code, Header, true, frames)) return;
    FramesWalk(frames, "SendMSDataToClients2", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && (!OnlyWithEvents || R.LoadEvEnabled()) && BcReady(R) && BcNotWeb(R) ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendMSDataToClients2(const TKrnMemoryStream& Stream, std::int16_t Code, const std::string& Header,
                          const std::string& Host, std::int32_t AcCode, bool OnlyWithEvents) {
  try {
    if (!BcRunning()) return;
    const std::string dotted = GetHostAddressText(Host);
    if (dotted.empty()) return;
    const std::uint32_t address = Str2IPaddressRev(dotted);
    TLinkFrames frames;
    if (!MSDataFrames(Stream.Bytes, Code, Header, true, frames)) return;
    FramesWalk(frames, "SendMSDataToClients2", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && (!OnlyWithEvents || R.LoadEvEnabled()) && R.appType == AcCode &&
                     static_cast<std::uint32_t>(R.ip) == address && BcNotWeb(R)
                 ? 1
                 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

std::int32_t SendMSDataToClientsByAcCode2(const TKrnMemoryStream& Stream, std::int16_t Code,
                                          const std::string& Header, std::int32_t AcCode) {
  try {
    if (!BcRunning()) return -1;
    TLinkFrames frames;
    if (AcCode == kWebServiceAppCode || !MSDataFrames(Stream.Bytes, Code, Header, true, frames)) return 0;
    std::int32_t tried = 0;
    FramesWalk(frames, "SendMSDataToClientsByAcCode2", [&](std::int32_t, const TLinkInfo& R) {
      if (!BcLive(R) || R.appType != AcCode || !BcReady(R)) return 0;
      ++tried;
      return 1;
    });
    return tried;
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientsByAcCode2(\?\?\?\?\?\?\?)", E.what());
    return 0;
  }
}

void SendBufMSDataToClientsZ(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents, bool Compress) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BufMSDataFrames(BytesOfData(Buffer, Size), Code, Header, Compress, frames)) return;
    FramesWalk(frames, "SendBufMSDataToClients2", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && (!OnlyWithEvents || R.LoadEvEnabled()) && BcReady(R) && BcNotWeb(R) ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufMSDataToClients2(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendBufMSDataToClients2(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents) {
  SendBufMSDataToClientsZ(Buffer, Size, Code, Header, OnlyWithEvents, true);
}

void SendBufMSDataToClients3(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BufMSDataFrames(BytesOfData(Buffer, Size), Code, Header, true, frames)) return;
    FramesWalk(frames, "SendBufMSDataToClients3", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && (!OnlyWithEvents || R.LoadEvEnabled()) && IsWorkstationCode(R.appType) &&
                     R.LoadConnState() == lcsConEstablished
                 ? 1
                 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBufMSDataToClients3(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendBinDataToClientsByACL(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                               const std::string& Header, const std::vector<std::int32_t>& Codes,
                               bool Compress) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BufMSDataFrames(BytesOfData(Buffer, Size), Code, Header, Compress, frames)) return;
    WalkIndexed([&](std::int32_t, TLinkInfo& R) {
      if (!BcLive(R) || !BcNotWeb(R) || R.appType == 0) return true;
      if ((R.appType == 4 || R.appType == 24) && R.LoadConnState() != lcsConEstablished) return true;
      for (const std::int32_t code : Codes) {
        if (code != R.appType) continue;
        try {
          if (!SendLinkFrames(R.link, frames)) throw std::runtime_error("send refused");
        } catch (const std::exception& E) {
          KrnLogError(Format("SendBufMSDataToClientByLink(DSize=%d,%s,Link=%d,\"%s\",Zip=%d): ", Size,
                             CorraCodeName(Code), std::uint64_t{R.link}, Header, Compress ? 1 : 0),
                      E.what());
        }
      }
      return true;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendBinDataToClientsByACL(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendMSDataToClientsByAcCodes(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                                  const std::string& Header, TAppCodeSet Codes, bool Compress) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BufMSDataFrames(BytesOfData(Buffer, Size), Code, Header, Compress, frames)) return;
    FramesWalk(frames, "SendMSDataToClientsByAcCodes", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && Codes.Contains(R.appType) && BcReady(R) ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientsByACodes(\?\?\?\?\?\?\?)", E.what());
  }
}

void SendMSDataToClientByAcCodeNative(const TKrnMemoryStream& Stream, std::int16_t Code, TAppCodeSet Codes) {
  try {
    if (!BcRunning()) return;
    TLinkFrames frames;
    if (!BinFrames(Stream.Bytes, Code, true, frames)) return;
    FramesWalk(frames, "SendMSDataToClientByAcCodeNative", [&](std::int32_t, const TLinkInfo& R) {
      return BcLive(R) && Codes.Contains(R.appType) && BcReady(R) ? 1 : 0;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientByAcCodeNative(\?\?\?\?\?\?\?)", E.what());
  }
}

}  // namespace qardoa::krn
