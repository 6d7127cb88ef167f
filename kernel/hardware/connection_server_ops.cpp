#include "kernel/hardware/connection_server_ops.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "platform/dw/dw.h"
#include "platform/ravix/ravix.h"
#include "platform/ravixup/ravixup.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kCsThread = "krn_Hw";
constexpr const char* kRemoteConfig = "dw.conf";
constexpr std::uint32_t kAllLinks = 0xFFFFFFFFu;
constexpr std::size_t kBlockSize = 2048;
constexpr std::size_t kBlockHead = 12;
// More list batches than any server's table holds.
constexpr std::int32_t kMostListBatches = 4096;

bool NodeCopy(std::int32_t Id, TKrnConfigTreeNodeRec2& Node, std::string_view ThreadName) {
  TkrnObjCh* cache = kc.load();
  return Id > 0 && cache != nullptr && cache->Get_ObjectById2(Id, &Node, ThreadName) && Node.id == Id;
}

// A server that can be asked: in the cache and with a port.
bool ServerPort(std::int32_t CsId, TKrnConfigTreeNodeRec2& Server, std::string_view ThreadName) {
  return NodeCopy(CsId, Server, ThreadName) && Server.ObjInfo.ravixport != 0;
}

std::string Prefix(const TKrnConfigTreeNodeRec2& Server) { return "[" + Server.GetLABEL_() + "]"; }

void DevLog(const TKrnConfigTreeNodeRec2& Server, const std::string& Text) {
  WriteDevLog(Text, Server.ObjInfo.IPaddress);
}

void TableLog(const TKrnConfigTreeNodeRec2& Server, const char* What, std::int32_t R, std::int32_t Id) {
  DevLog(Server, Format("[%s] %s(%d)Id=%d", Server.GetLABEL_(), What, R, Id));
}

std::int32_t CreateIn(const TKrnConfigTreeNodeRec2& Server, std::int32_t Id, const std::uint8_t* Key,
                      std::int32_t TimeToFail, const std::array<std::uint8_t, 6>& Mac) {
  const std::int32_t r = ConnServerCalls().device_create(Server.ObjInfo.ravixport, Id, Key, TimeToFail, Mac.data());
  DevLog(Server, Prefix(Server) + Format(" Add(%d)Id=%d,time=%d,MAC=\"", r, Id, TimeToFail) +
                     BufToHexStrSep(TBytesView(Mac.data(), Mac.size()), '\0') + "\"");
  return r;
}

// The "dw" log line of a configuration-file call, led by the calling thread's id.
void DwLog(const char* Text) {
  char line[768];
  std::snprintf(line, sizeof line, "%.8x | %s", static_cast<unsigned>(::gettid()), Text);
  WriteToNamedLog("dw", line, true, 0);
}

}  // namespace

TConnServerCalls ConnServerLibraryCalls() {
  TConnServerCalls c;
  c.device_create = [](std::uint64_t H, std::int32_t Id, const std::uint8_t* Key16, std::int32_t Ttf,
                       const std::uint8_t* Mac6) {
    netnode_key_t key{};
    std::memcpy(key.bytes, Key16, sizeof key.bytes);
    netnode_mac_t mac{};
    std::memcpy(mac.bytes, Mac6, sizeof mac.bytes);
    return netnode_device_create(H, Id, key, Ttf, mac);
  };
  c.device_delete = [](std::uint64_t H, std::int32_t Id) { return netnode_device_delete(H, Id); };
  c.device_query = [](std::uint64_t H, std::int32_t Id) { return netnode_device_query(H, Id); };
  c.device_count = [](std::uint64_t H, std::int32_t* V, std::int32_t N) { return netnode_device_count(H, V, N); };
  c.device_list = [](std::uint64_t H, const void* Q, std::int32_t QL, void* R, std::int32_t RL) {
    return netnode_device_list(H, Q, QL, R, RL);
  };
  c.get_remote_config_file = [](std::uint64_t H, const char* N, const char* P) {
    return get_remote_config_file(H, N, P);
  };
  c.put_remote_config_file = [](std::uint64_t H, const char* N, const char* P) {
    return put_remote_config_file(H, N, P);
  };
  c.reboot_remote_server = [](std::uint64_t H) { return reboot_remote_server(H); };
  c.get_port_status = [](std::uint64_t H) { return ravix_get_port_status(H); };
  c.cmdl = [](std::uint64_t H, const addr_t& A, const std::uint8_t* B, std::int32_t L) {
    static_assert(sizeof(addr_t) == sizeof(ravix_addr_t));
    ravix_addr_t a{};
    std::memcpy(&a, &A, sizeof a);
    return ravix_cmdl(H, &a, B, L);
  };
  c.get_device_file = [](std::uint64_t H, std::int32_t Id, const TDevUpParams& P) {
    return ravix_get_device_file(H, Id, &P);
  };
  c.device_version = [](std::uint64_t H, std::int32_t Luid) { return ravix_device_version(H, Luid); };
  return c;
}

TConnServerCalls& ConnServerCalls() {
  static TConnServerCalls calls = ConnServerLibraryCalls();
  return calls;
}

// --- The device table.

bool CS_AddDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44*) {
  return KrnGuarded("krn_Hw.CS_AddDevice", false, [&] {
    if (ObjId <= 0 || CsId <= 0) return false;
    TKrnConfigTreeNodeRec2 device{};
    TTrelxConTableRec row{};
    TkrnObjCh* cache = kc.load();
    if (!NodeCopy(ObjId, device, kCsThread) || !cache->GetRowFromTrelxConTable(ObjId, row, kCsThread, false)) return false;
    // A server missing from the cache or without a port is not asked through handle 0.
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, kCsThread)) return false;
    const std::int64_t mac = cache->propex_GetMAC(ObjId, true);
    std::array<std::uint8_t, 6> macBytes{};
    std::memcpy(macBytes.data(), &mac, macBytes.size());
    return CreateIn(server, device.LUID, row.EncodeKey, row.TimeToFail, macBytes) != -1;
  });
}

bool CS_AddDevice2(std::int32_t ObjId, std::int32_t CsId, std::int32_t UID, std::int32_t TimeToFail, std::int64_t MAC,
                   const std::string& EncKey, TDM_44*) {
  return KrnGuarded("krn_Hw.CS_AddDevice2", false, [&] {
    if (ObjId <= 0 || CsId <= 0 || EncKey.size() != 32) return false;
    std::array<std::uint8_t, 16> key{};
    std::int32_t count = 0;
    if (!HexStrToBuf(EncKey, key, count) || count != 16) return false;
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, kCsThread)) return false;
    std::array<std::uint8_t, 6> mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = static_cast<std::uint8_t>(MAC >> (8 * (5 - i)));
    return CreateIn(server, UID, key.data(), TimeToFail, mac) != -1;
  });
}

bool CS_DeletDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44*, bool ByUid) {
  return KrnGuarded("krn_Hw.CS_DeletDevice", false, [&] {
    if (ObjId <= 0 || CsId <= 0) return false;
    std::int32_t id = ObjId;
    if (!ByUid) {
      TKrnConfigTreeNodeRec2 device{};
      id = NodeCopy(ObjId, device, kCsThread) ? device.LUID : 0;
    }
    TKrnConfigTreeNodeRec2 server{};
    if (id <= 0 || !ServerPort(CsId, server, kCsThread)) return false;
    const std::int32_t r = ConnServerCalls().device_delete(server.ObjInfo.ravixport, id);
    TableLog(server, "Del", r, id);
    return r != -1;
  });
}

bool CS_QueryDevice(std::int32_t ObjId, std::int32_t CsId, TDM_44*, std::int32_t& Present) {
  return KrnGuarded("krn_Hw.CS_QueryDevice", false, [&] {
    TKrnConfigTreeNodeRec2 device{};
    TKrnConfigTreeNodeRec2 server{};
    if (!NodeCopy(ObjId, device, kCsThread) || !ServerPort(CsId, server, kCsThread)) return false;
    const std::int32_t r = ConnServerCalls().device_query(server.ObjInfo.ravixport, device.LUID);
    TableLog(server, "Query", r, device.LUID);
    Present = r;
    return r != -1;
  });
}

bool CS_GetDeviceCount(std::int32_t CsId, std::string_view ThreadName, std::int32_t& Regular,
                       std::int32_t& Available) {
  Regular = 0;
  Available = 0;
  return KrnGuarded("krn_Hw.CS_GetDeviceCount", false, [&] {
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, ThreadName)) return false;
    std::int32_t values[2] = {0, 0};
    if (ConnServerCalls().device_count(server.ObjInfo.ravixport, values, 2) < 0) return false;
    Regular = values[0];
    Available = values[1];
    return true;
  });
}

bool CS_QueryCandidates(std::int32_t CsId, TDM_44*) {
  return KrnGuarded("krn_Hw.CS_QueryCandidates", false, [&] {
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, kCsThread)) return false;
    addr_t address{};
    kc.load()->Get_DevChainAddress(CsId, address, kCsThread);
    std::array<std::uint8_t, kBlockSize> block{};
    block[0] = 57;
    return ConnServerCalls().cmdl(server.ObjInfo.ravixport, address, block.data(), 4) >= 0;
  });
}

bool CS_GetCandidates(std::int32_t CsId, std::string_view ThreadName, std::vector<TDeviceListItem>& List) {
  List.clear();
  return KrnGuarded("krn_Hw.CS_GetCandidates", false, [&] {
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, ThreadName)) return false;
    std::int32_t request[4] = {16, 257, 8, 0};
    bool answered = false;
    for (std::int32_t batch = 0; batch < kMostListBatches; ++batch) {
      std::array<std::uint8_t, NETNODE_LIST_REPLY_SIZE> reply{};
      const std::int32_t r = ConnServerCalls().device_list(server.ObjInfo.ravixport, request, sizeof request,
                                                           reply.data(), static_cast<std::int32_t>(reply.size()));
      if (r != 0 && r != 1) break;
      answered = true;
      std::int32_t count = 0;
      std::memcpy(&count, reply.data() + 8, 4);
      if (count <= 0) break;
      count = std::min<std::int32_t>(count, NETNODE_LIST_MAX_ITEMS);
      for (std::int32_t i = 0; i < count; ++i) {
        TDeviceListItem item{};
        std::memcpy(&item, reply.data() + 12 + sizeof item * static_cast<std::size_t>(i), sizeof item);
        List.push_back(item);
      }
      const auto last = static_cast<std::int32_t>(List.back().id);
      // A server that does not move on past its last item would be asked for ever.
      if (r != 0 || last == request[3]) break;
      request[3] = last;
    }
    return answered;
  });
}

bool CS_GetCfile(std::int32_t CsId, std::int32_t DevNum, std::string_view ThreadName, std::int32_t& Result) {
  return KrnGuarded("krn_Hw.CS_GetCfile", false, [&] {
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, ThreadName)) return false;
    TDevUpParams params{};
    std::string name;
    if (!TryStrToCodepage(".dcf", name, false)) name = ".dcf";
    std::memcpy(params.name, name.data(), std::min<std::size_t>(name.size(), sizeof params.name - 1));
    Result = ConnServerCalls().get_device_file(server.ObjInfo.ravixport, DevNum, params);
    return true;
  });
}

std::vector<std::uint8_t> BuildConfParamsBlock(std::int32_t DevId, const std::vector<std::uint8_t>& Params,
                                               bool WithText, const std::string& Text, bool WithReset) {
  std::string text;
  if (WithText && !TryStrToCodepage(Text, text, false)) return {};
  const std::size_t textElement = !WithText ? 0 : text.empty() ? 3 : text.size() + 4;
  const std::size_t size = kBlockHead + Params.size() + textElement + (WithReset ? 3 : 0);
  // The element length is one byte; the parameter count 16 bits; all within the block.
  if (Params.size() > 0xFFFF || size > kBlockSize || (WithText && text.size() + 3 > 0xFF)) return {};
  std::vector<std::uint8_t> block(kBlockHead);
  block[0] = 18;
  const auto dev = static_cast<std::uint32_t>(DevId);
  for (int i = 0; i < 4; ++i) block[1 + i] = static_cast<std::uint8_t>(dev >> (8 * i));
  block[5] = 0xFF;
  block[6] = 0x00;
  block[7] = 0x78;
  block[8] = 0x01;
  block[10] = static_cast<std::uint8_t>(Params.size());
  block[11] = static_cast<std::uint8_t>(Params.size() >> 8);
  block.insert(block.end(), Params.begin(), Params.end());
  if (WithText && text.empty()) block.insert(block.end(), {2, 54, 0});
  if (WithText && !text.empty()) {
    block.insert(block.end(), {static_cast<std::uint8_t>(text.size() + 3), 54, 1});
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  if (WithReset) block.insert(block.end(), {2, 53, 11});
  return block;
}

bool CS_SetConfParams(std::int32_t CsId, std::int32_t DevId, const std::vector<std::uint8_t>& Params, bool WithText,
                      const std::string& Text, bool WithReset, std::string_view ThreadName, std::int32_t& Result) {
  return KrnGuarded("krn_Hw.CS_SetConfParams", false, [&] {
    TKrnConfigTreeNodeRec2 server{};
    if (!ServerPort(CsId, server, ThreadName)) return false;
    std::vector<std::uint8_t> block = BuildConfParamsBlock(DevId, Params, WithText, Text, WithReset);
    if (block.empty()) {
      // The text is the device's password: only its length is logged.
      KrnLogError("krn_Hw.CS_SetConfParams",
                  Format("Параметры не помещаются в блок: %d байт параметров, текст %d символов", Params.size(),
                         Text.size()));
      return false;
    }
    const auto length = static_cast<std::int32_t>(block.size());
    block.resize(kBlockSize);
    addr_t address{};
    kc.load()->Get_DevChainAddress(CsId, address, ThreadName);
    Result = ConnServerCalls().cmdl(server.ObjInfo.ravixport, address, block.data(), length);
    return true;
  });
}

// --- The server's configuration file.

namespace {

// A new private temporary file, removed with the object whatever happens.
class TTempConfigFile {
 public:
  TTempConfigFile() {
    const std::string folder = ConnServerTempFolder();
    if (folder.empty()) return;
    std::string pattern = folder + "/dw.conf.XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    ::close(fd);
    fPath = pattern;
  }
  ~TTempConfigFile() {
    if (!fPath.empty()) ::unlink(fPath.c_str());
  }
  TTempConfigFile(const TTempConfigFile&) = delete;
  TTempConfigFile& operator=(const TTempConfigFile&) = delete;
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

// The checks before a configuration-file call: 0, or codes 1 to 3.
std::int32_t ConfigPortCode(std::int32_t CsId, std::string_view ThreadName, std::uint64_t& Port) {
  TKrnConfigTreeNodeRec2 server{};
  if (!NodeCopy(CsId, server, ThreadName)) return 1;
  if (server.ObjInfo.ravixport == 0) return 2;
  if (ConnServerCalls().get_port_status(server.ObjInfo.ravixport) <= 0) return 3;
  Port = server.ObjInfo.ravixport;
  return 0;
}

}  // namespace

std::string ConnServerTempFolder() {
  static std::once_flag made;
  static std::string folder;
  std::call_once(made, [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/qrd-dwconf-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
  });
  return folder;
}

bool CS_GetConfig(std::int32_t CsId, std::int32_t UserId, const TCsConfigReceiver& Receiver,
                  std::string_view ThreadName, std::int32_t& Code) {
  Code = 0;
  return KrnGuarded("krn_Hw.CS_GetConfig", false, [&] {
    std::uint64_t port = 0;
    Code = ConfigPortCode(CsId, ThreadName, port);
    if (Code != 0) return false;
    TTempConfigFile local;
    if (local.Path().empty()) throw std::runtime_error("не удалось создать временный файл");
    Code = ConnServerCalls().get_remote_config_file(port, kRemoteConfig, local.Path().c_str());
    DwLog(Format("user#%d :> CS_GetConfig > get_remote_config_file(#%d, \"%s\", \"%s\") = %d", UserId, CsId,
                 kRemoteConfig, local.Path(), Code)
              .c_str());
    if (Code == 0 && Receiver) Receiver(kRemoteConfig, local.Path());
    if (Code == -1) {
      Code = 4;
      return false;
    }
    return true;
  });
}

bool CS_SetConfig(std::int32_t CsId, std::int32_t UserId, const std::vector<std::string>& Lines,
                  std::string_view ThreadName, std::int32_t& Code, std::optional<std::int32_t>& RebootResult) {
  RebootResult.reset();
  Code = 0;
  return KrnGuarded("krn_Hw.CS_SetConfig", false, [&] {
    std::uint64_t port = 0;
    Code = ConfigPortCode(CsId, ThreadName, port);
    if (Code != 0) return false;
    TTempConfigFile local;
    if (local.Path().empty()) throw std::runtime_error("не удалось создать временный файл");
    {
      std::ofstream out(local.Path(), std::ios::binary | std::ios::trunc);
      for (const std::string& line : Lines) out << line << '\n';
      if (!out.flush()) throw std::runtime_error("не удалось записать временный файл");
    }
    Code = ConnServerCalls().put_remote_config_file(port, kRemoteConfig, local.Path().c_str());
    DwLog(Format("user#%d :> CS_SetConfig > put_remote_config_file(#%d, \"%s\", \"%s\") = %d", UserId, CsId,
                 kRemoteConfig, local.Path(), Code)
              .c_str());
    if (Code != 0) {
      KrnQueueLogEvent(CsId, UserId, 168, -1, 0x40104000, -1, -1,
                       Format("Команда не выполнена (код ошибки: %d)", Code), 0, 0);
      if (Code == -1) {
        Code = 4;
        return false;
      }
      return true;
    }
    KrnQueueLogEvent(CsId, UserId, 168, -1, 0x40101000, -1, -1, kRemoteConfig, 0, 0);
    RebootResult = ConnServerCalls().reboot_remote_server(port);
    DwLog(Format("user#%d :> CS_SetConfig > reboot_remote_server(#%d) = %d", UserId, CsId, *RebootResult).c_str());
    return true;
  });
}

// --- Operator commands.

namespace {

struct TCsCommand {
  std::int32_t ObjId;
  std::int32_t Flags;
  const std::string& CsXml;
  TDM_44* DM;
  const TCsNoticeSink& Sink;
  std::string Source;
};

// A 64-bit integer element: decimal, or hexadecimal after "$" or "0x"; 0 when it is none.
std::int64_t XmlInt64(const std::string& Xml, const std::string& Name) {
  const std::string element = GetValueFromXML(Xml, Name);
  std::string_view text = TrimBlanks(element);
  int base = 10;
  if (text.starts_with("$")) {
    text.remove_prefix(1);
    base = 16;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string ServerName(std::int32_t CsId) {
  TKrnConfigTreeNodeRec2 server{};
  return NodeCopy(CsId, server, kCsThread) ? server.GetLABEL_() : Format("СП(Id=%d)", CsId);
}

std::string AddOnServer(TCsCommand& C, std::int32_t CsId) {
  bool ok = false;
  if ((C.Flags & 0x10) != 0) {
    const std::int32_t uid = GetValueFromXML(C.CsXml, "UID", 0);
    const std::int32_t timeToFail = GetValueFromXML(C.CsXml, "TIME2FAIL", 0);
    const std::int64_t mac = XmlInt64(C.CsXml, "MAC");
    C.Source = Format("Идентификатор %d", uid);
    ok = CS_AddDevice2(C.ObjId, CsId, uid, timeToFail, mac, GetValueFromXML(C.CsXml, "ENCKEY"), C.DM);
  } else {
    ok = CS_AddDevice(C.ObjId, CsId, C.DM);
  }
  return ok ? "Устройство успешно добавлено/обновлено в таблице СП" : "Не удалось добавить/обновить устройство в таблице СП";
}

std::string DeleteOnServer(TCsCommand& C, std::int32_t CsId) {
  const bool byUid = (C.Flags & 0x10) != 0;
  if (byUid) C.Source = Format("Идентификатор %d", C.ObjId);
  return CS_DeletDevice(C.ObjId, CsId, C.DM, byUid) ? "Устройство успешно удалено из таблицы СП"
                                                     : "Не удалось удалить устройство из таблицы СП";
}

std::string QueryOnServer(TCsCommand& C, std::int32_t CsId) {
  std::int32_t present = 0;
  if (!CS_QueryDevice(C.ObjId, CsId, C.DM, present)) return "Не удалось выполнить запрос о наличии устройства в таблице СП";
  return present != 0 ? "Устройства присутсвует в таблице СП" : "Устройства нет в таблице СП";
}

std::string CountOnServer(TCsCommand&, std::int32_t CsId) {
  std::int32_t regular = 0, available = 0;
  if (!CS_GetDeviceCount(CsId, kCsThread, regular, available))
    return "Не удалось выполнить запрос количества устройств в таблице СП";
  return Format("Количество устройств в таблице СП: штатных - %d, доступных для подключения - %d", regular, available);
}

std::string ListOnServer(TCsCommand& C, std::int32_t CsId) {
  std::int32_t regular = 0, available = 0;
  if (CS_GetDeviceCount(CsId, kCsThread, regular, available))
    C.Sink({true, C.ObjId, C.Source,
            Format("Количество доступных для подключения устройств в таблице СП - %d (всего - %d)", available,
                   regular)});
  return CS_QueryCandidates(CsId, C.DM) ? "Отправлен запрос списка..." : "Не удалось отправить запрос...";
}

}  // namespace

std::string CommandSource(std::int32_t ObjId) {
  TKrnConfigTreeNodeRec2 device{};
  if (!NodeCopy(ObjId, device, kCsThread)) return "Unknown source";
  if (device.cust_id <= 0) return device.GetLABEL_();
  return "[" + kc.load()->Get_CustNumByObjId(ObjId) + "]" + device.GetLABEL_();
}

namespace {

void SendCsNotice(const TCsNotice& N) {
  if (N.ResultCommand)
    SendXmlResultCommand(N.ObjId, N.Source, N.Text);
  else
    DoUpdateRARMTermInfo(N.Source, N.Text, N.ObjId, 0, false, kAllLinks);
}

}  // namespace

void CS_ExecCommandTo(std::int32_t ObjId, std::int32_t CmdCode, std::int32_t Flags, const std::string& CsXml,
                      TDM_44* DM, const TCsNoticeSink& Sink) {
  std::vector<std::int32_t> servers;
  const std::int32_t count = GetValueFromXML(CsXml, "CS_COUNT", -1);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t id = GetValueFromXML(CsXml, "CS" + std::to_string(i), 0);
    if (id > 0) servers.push_back(id);
  }
  if (servers.empty()) return;
  TCsCommand c{ObjId, Flags, CsXml, DM, Sink, (Flags & 0x10) != 0 ? std::string() : CommandSource(ObjId)};
  for (const std::int32_t id : servers) {
    const std::string name = ServerName(id);
    std::string text;
    switch (CmdCode) {
      case 170: text = AddOnServer(c, id); break;
      case 171: text = DeleteOnServer(c, id); break;
      case 172: text = QueryOnServer(c, id); break;
      case 173: text = CountOnServer(c, id); break;
      case 174: text = ListOnServer(c, id); break;
      default: continue;
    }
    // A terminal notice needs a source; without one nothing goes to the terminals.
    if (!c.Source.empty()) Sink({false, ObjId, c.Source, name + " - " + text});
    if ((Flags & 1) != 0) Sink({true, ObjId, c.Source, name + " - " + text});
  }
}

void CS_ExecCommand(std::int32_t ObjId, std::int32_t CmdCode, std::int32_t Flags, const std::string& CsXml,
                    TDM_44* DM) {
  CS_ExecCommandTo(ObjId, CmdCode, Flags, CsXml, DM, SendCsNotice);
}

}  // namespace qardoa::krn
