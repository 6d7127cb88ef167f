#include "kernel/hardware/port_handling.h"

#include <cstring>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/hardware_start.h"
#include "kernel/hardware/ravix_binding.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPortEvent = 637;
constexpr std::int32_t kPortClass = 0x1000;
constexpr std::int32_t kProxyType = 176;

std::string HandleText(std::uint64_t Port) {
  return Format("Принудительное отсоединение(h=%d)", static_cast<std::int64_t>(Port));
}

}  // namespace

const TKrnBSSCryptoParams* NodeCryptoParams(const TKrnObjInfo2& Info) {
  return Info.GetCrParams();
}

std::function<std::uint32_t()>& HwLocalAddress() {
  static std::function<std::uint32_t()> address = &GetLocalIPAddress;
  return address;
}

std::function<void(std::int32_t)>& HwPause() {
  static std::function<void(std::int32_t)> pause = &KrnSleep;
  return pause;
}

THwNode::THwNode(TkrnObjCh& ACache, std::int32_t AId, TDM_44* ADM)
    : Cache(ACache), Id(AId), DM(ADM), Node(nullptr) {
  Node = Cache.Get_ObjectById(Id, Thread());
}

std::string THwNode::Thread() const { return DM != nullptr ? DM->fOwnerThreadName : std::string(); }

void THwNode::SetStates(std::int32_t State, std::int32_t StateEx, std::int32_t StateHw, bool ToDb) {
  if (ToDb && DM != nullptr)
    DM->xUpdateDeviceState(Id, State, StateEx, StateHw);
  else
    Cache.Set_ObjectStates(Id, State, StateEx, StateHw);
}

bool THwNode::ChainAddress() {
  addr_t chain{};
  return Cache.Get_DevChainAddress(Id, chain, Thread());
}

void THwNode::ForcedDisconnect(const std::string* WindowsOnlyError, bool StatesToDb) {
  const std::uint64_t port = Node->ObjInfo.ravixport;
  if (port == 0) return;
  HW_WriteLogs(Id, kPortEvent, kPortClass, HandleText(port));
  if (WindowsOnlyError != nullptr && !WindowsOnlyError->empty())
    KrnLogError("Инициализация оборудования", *WindowsOnlyError);
  if (RavixCalls().disable_messages(port) == 0) SetStates(105, -1, 105, StatesToDb);
  RavixCalls().delete_port(port);
  Node->ObjInfo.ravixport = 0;
}

void THwNode::ClosePort(std::int32_t ClassBits) {
  const std::uint64_t port = Node->ObjInfo.ravixport;
  if (port == 0) return;
  HW_WriteLogs(Id, kPortEvent, ClassBits, HandleText(port));
  if (RavixCalls().disable_messages(port) == 0) Cache.Set_ObjectStates(Id, 105, -1, 105);
  RavixCalls().delete_port(port);
  Node->ObjInfo.ravixport = 0;
}

bool THwNode::ShareProxyPort(bool StatesToDb) {
  const PKrnConfigTreeNodeRec2 proxy = Cache.Get_ForerunnerByType(Id, kProxyType, Thread());
  if (proxy == nullptr) return false;
  Node->ObjInfo.ravixport = proxy->ObjInfo.ravixport;
  HW_WriteLogs(Id, kPortEvent, kPortClass, "СБС подключен через прокси");
  SetStates(proxy->State, -1, proxy->state_hw, StatesToDb);
  return true;
}

bool THwNode::HandBackProxyPort() {
  const PKrnConfigTreeNodeRec2 proxy = Cache.Get_ForerunnerByType(Id, kProxyType, Thread());
  if (proxy == nullptr) return false;
  Node->ObjInfo.ravixport = proxy->ObjInfo.ravixport;
  HW_WriteLogs(Id, kPortEvent, 0x4000, HandleText(proxy->ObjInfo.ravixport));
  Cache.Set_ObjectStates(Id, proxy->State, -1, proxy->state_hw);
  return true;
}

bool THwNode::OpenPort(TPortOpening& How) {
  if (!RAVIXEnableMSGKrn) {
    How.Skipped = true;
    HW_WriteLogs(Id, kPortEvent, kPortClass, " Пропускаем ветку not RAVIXEnableMSGKrn");
    return false;
  }
  if (!How.ConnectionServer) ForcedDisconnect(&How.WindowsOnlyError, How.StatesToDb);
  Node->ObjInfo.ChainAddress = addr_t{};
  if (!RavixInited) return false;
  ChainAddress();
  if (Node->ObjInfo.IPaddress == 0) {
    How.Skipped = true;
    HW_WriteLogs(Id, kPortEvent, kPortClass, How.IpSkipText);
    return false;
  }
  TRavixPortParams params;
  BuildRavixPortParams(Node->ObjInfo, params);
  HW_WriteLogs(Id, kPortEvent, kPortClass, "Переинициализируем");
  if (How.NotifyBeforeCreate) RavixCalls().set_notification(&RavixPortNotification);
  const std::uint64_t port = RavixCalls().create_port(&params.Block);
  Node->ObjInfo.ravixport = port;
  KrnLogInfo("Создали ravix port : " + std::to_string(port) + "(\"" + params.Address + "\")");
  if (How.ConnectionServer && port == 0) {
    SetStates(105, -1, 102, How.StatesToDb);
    How.Skipped = true;
    HW_WriteLogs(Id, kPortEvent, kPortClass, "Нет соединения");
    return false;
  }
  SetStates(104, -1, 101, How.StatesToDb);
  HW_WriteLogs(Id, kPortEvent, kPortClass, "Разрешаем прием событий");
  const std::int32_t r = RavixCalls().enable_messages(port, KrnHwOwnBranch ? 1 : 0);
  if (r != 0) {
    SetStates(107, -1, 107, How.StatesToDb);
    HW_WriteLogs(Id, kPortEvent, kPortClass, "Ошибка подключения");
  } else if (!How.ConnectionServer) {
    SetStates(106, -1, 106, How.StatesToDb);
    const std::int32_t la = Cache.Get_LaByObjId(KrnCompId.load(), Thread());
    HW_WriteLogs(Id, kPortEvent, kPortClass,
                 "RAVIXSETID(" + std::to_string(port) + "," + std::to_string(la) + ")");
    if (la > 0 && la < 255) RavixCalls().set_id(port, la);
  }
  if (How.ConnectionServer) return true;
  How.CheckResult = CheckRavixConnection(Id, DM, true, How.Ping);
  return true;
}

}  // namespace qardoa::krn
