#include "kernel/hardware/link_startup.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "framework/text/conversions.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/links/outside_links.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

std::atomic<TDM_44*> LinkMainDM{nullptr};

bool IsTcpProxy(const TKrnObjNode& Node) { return Node.objType == 176 && Node.ObjSubtype == 2; }

std::string ProxyDescription(const TKrnObjNode& Node) {
  return "\"" + Node.GetLABEL_() + "\" #" + std::to_string(Node.id) + " " + IPaddress2Str(Node.ObjInfo.IPaddress) +
         ":" + std::to_string(Node.ObjInfo.port) + " p" + std::to_string(Node.ObjInfo.GPSSettings.WorkMode);
}

// Each id of the kind in list order; an exception ends the loop under ErrorName.
void ForEachLinkNode(const char* InfoLine, std::int32_t Type, std::int32_t Subtype, const std::string& ErrorName,
                     const std::function<void(std::int32_t)>& PerNode) {
  KrnLogInfo(InfoLine);
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    for (const std::int32_t id : cache->Get_ObjectsIdsByTypeSubType(Type, Subtype, {})) PerNode(id);
  } catch (const std::exception& E) {
    KrnLogError(ErrorName, E.what());
  }
}

void ForEachTcpProxy(const char* InfoLine, const char* ErrorName, void (*PerNode)(PKrnConfigTreeNodeRec2)) {
  ForEachLinkNode(InfoLine, 176, 2, ErrorName, [&](std::int32_t Id) {
    TkrnObjCh* cache = kc.load();
    PerNode(cache != nullptr ? cache->Get_ObjectById(Id, {}) : nullptr);
  });
}

}  // namespace

TDM_44* KrnLinkDM() { return LinkMainDM.load(); }
void SetKrnLinkDM(TDM_44* DM) { LinkMainDM.store(DM); }

void ConnStopTcpProxy(PKrnConfigTreeNodeRec2 Node) {
  if (Node == nullptr || !IsTcpProxy(*Node)) return;
  const std::int64_t link = Node->ObjInfo.GPSSettings.Link;
  if (link > 0) {
    i_TransferClient(static_cast<std::uint64_t>(link), "ОСТАНОВКА ПОДКЛЮЧЕНИЯ --- " + ProxyDescription(*Node), 0);
    corra_lib::StopClient(static_cast<std::uint64_t>(link));
    KrnLogInfo("  Останавливаем клиентское соединение по TCP-прокси. IP=" + IPaddress2Str(Node->ObjInfo.IPaddress) +
               "; Port=" + std::to_string(Node->ObjInfo.port) + "; Link=" + std::to_string(link));
  }
  Node->ObjInfo.GPSSettings.Link = 0;
}

void ConnStartTcpProxy(PKrnConfigTreeNodeRec2 Node) {
  if (Node == nullptr || !IsTcpProxy(*Node)) return;
  ConnStopTcpProxy(Node);
  const std::int32_t mode = Node->ObjInfo.GPSSettings.WorkMode;
  if (!KrnObjIsActive(Node->isActive) || Node->ObjInfo.IPaddress == 0 || (mode != 1 && mode != 3)) return;
  const std::string dotted = IPaddress2Str(Node->ObjInfo.IPaddress);
  std::string host;
  if (!TryStrToCodepage(dotted, host, false)) {
    KrnLogError("ConnStartTcpProxy", "Convert error(\"" + dotted + "\")");
    return;
  }
  const std::uint64_t link = corra_lib::StartClient(host.c_str(), Node->ObjInfo.port, 64000);
  const std::int64_t signedLink = static_cast<std::int64_t>(link);
  Node->ObjInfo.GPSSettings.Link = signedLink;
  if (signedLink <= 0) {
    i_TransferClient(link, "ОШИБКА ПОДКЛЮЧЕНИЯ --- " + ProxyDescription(*Node), 0);
    return;
  }
  i_TransferClient(link, "ОТКРЫВАЕМ ПОДКЛЮЧЕНИЕ --- " + ProxyDescription(*Node), 0);
  KrnLogInfo("  Устанавливаем клиентское соединение по TCP-прокси. IP=" + dotted +
             "; Port=" + std::to_string(Node->ObjInfo.port) + "; Link=" + std::to_string(link));
}

void InitTcpProxy() {
  ForEachTcpProxy("Инициализация клиентских соединений по TCP-прокси из конфигурации оборудования...",
                  "InitTcpProxy", &ConnStartTcpProxy);
}

void DoneTcpProxy() {
  ForEachTcpProxy("Завершение клиентских соединений соединения по TCP-прокси...", "DoneTcpProxy",
                  &ConnStopTcpProxy);
}

void InitIntellectLinks() {
  KrnLogInfo("Поддержка работы с ядрами ПК \"Интеллект\" реализована только в MSWindows...");
}

void DoneIntellectLinks() {}

void InitSMP() {
  ForEachLinkNode("Инициализация соединений Кардо-СМП...", 176, 4, "InitSMP",
                  [](std::int32_t Id) { Init_i_SMP(Id, KrnLinkDM()); });
}

void DoneSMP() {
  ForEachLinkNode("Завершение соединений Кардо-СМП...", 176, 4, "DoneSMP",
                  [](std::int32_t Id) { Done_i_SMP(Id, KrnLinkDM()); });
}

void InitWardex(TDM_44* DM) {
  TDM_44* dm = DM != nullptr ? DM : KrnLinkDM();
  KrnLogInfo("Инициализация устройств Кардо-Wardex...");
  std::string label = "...";
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    for (const std::int32_t id : cache->Get_ObjectsIdsByTypeSubType(184, 101, {})) {
      label = cache->Get_LabelByObjId(id);
      Init_i_Wardex(id, dm, true);
    }
  } catch (const std::exception& E) {
    KrnLogError("InitWardex(\"" + label + "\")", E.what());
  }
}

void DoneWardex() {
  ForEachLinkNode("Завершение устройств Кардо-Wardex...", 184, 101, "DoneWardex",
                  [](std::int32_t Id) { Done_i_Wardex(Id, KrnLinkDM()); });
}

void InitEgtsServer() {
  ForEachLinkNode("Инициализация EGTS-серверов из конфигурации оборудования...", 176, 3, "InitEgtsServer",
                  [](std::int32_t Id) { EGTS_ServerStart(Id, KrnLinkDM()); });
}

void DoneEgtsServer() {
  ForEachLinkNode("Завершение EGTS-серверов...", 176, 3, "DoneEgtsServer",
                  [](std::int32_t Id) { EGTS_ServerStop(Id, KrnLinkDM()); });
}

void InitMorvikClient() {
  ForEachLinkNode("Инициализация подключения к ПСО МОРВИК из конфигурации оборудования...", 159, 16,
                  "InitMorvikClient", [](std::int32_t Id) { Init_i_Morvik(Id, KrnLinkDM()); });
}

void DoneMorvikClient() {
  ForEachLinkNode("Завершение подключений к ПСО МОРВИК...", 159, 16, "DoneMorvikClient",
                  [](std::int32_t Id) { Done_i_Morvik(Id, KrnLinkDM()); });
}

void InitDominationV2Client() {
  ForEachLinkNode("Инициализация подключения к DominationV2 из конфигурации оборудования...", 177, 4,
                  "InitDominationV2Client", [](std::int32_t Id) { Init_i_DominationV2(Id, KrnLinkDM()); });
}

}  // namespace qardoa::krn
