#include "kernel/hardware/server_conn_params.h"

#include <cjson/cJSON.h>

#include <memory>

#include "kernel/commands/command_over_channel.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/connection_server_ops.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

struct TJsonFree {
  void operator()(cJSON* J) const { cJSON_Delete(J); }
};

// A number, or a text holding one; 0 otherwise.
std::int32_t IntOf(const cJSON* Item) {
  if (cJSON_IsNumber(Item)) return Item->valueint;
  std::int32_t value = 0;
  if (cJSON_IsString(Item) && TryStrToInt32(TrimBlanks(Item->valuestring), value)) return value;
  return 0;
}

std::string UpperAscii(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

TCSParamsRec ReadSlot(const cJSON* Object) {
  TCSParamsRec slot;
  for (const cJSON* pair = Object->child; pair != nullptr; pair = pair->next) {
    if (pair->string == nullptr) continue;
    const std::string name = UpperAscii(pair->string);
    if (name == "NUM") slot.Num = IntOf(pair);
    else if (name == "PORT") slot.Port = IntOf(pair);
    else if (name == "TYPE") slot._type = IntOf(pair);
    else if (name == "IPADDR" && cJSON_IsString(pair)) slot.SetIPAddress(pair->valuestring);
  }
  return slot;
}

}  // namespace

bool ReadCSParamsJson(const std::string& Json, std::vector<TCSParamsRec>& List) {
  List.clear();
  return KrnGuarded("krn_Hw.ReadCSParamsJson", false, [&] {
    const char* end = nullptr;
    const std::unique_ptr<cJSON, TJsonFree> root(cJSON_ParseWithLengthOpts(Json.data(), Json.size(), &end, false));
    if (!root || !cJSON_IsObject(root.get())) return false;
    // Nothing but blanks may follow the object.
    if (!TrimBlanks(std::string_view(end, static_cast<std::size_t>(Json.data() + Json.size() - end))).empty())
      return false;
    const cJSON* params = cJSON_GetObjectItemCaseSensitive(root.get(), "CSParams");
    if (!cJSON_IsArray(params)) return false;
    for (const cJSON* item = params->child; item != nullptr; item = item->next)
      if (cJSON_IsObject(item)) List.push_back(ReadSlot(item));
    return !List.empty();
  });
}

namespace {

constexpr std::uint64_t kAllTerminals = 0xFFFFFFFFu;
constexpr std::int32_t kErasedSlots = 8;

struct TSlot {
  std::int32_t Num;
  std::string Host;
  std::string Port;
};

TSlot SlotAt(const std::vector<TCSParamsRec>* List, std::int32_t I) {
  if (List == nullptr) return {I, "0.0.0.0", "0"};
  const TCSParamsRec& r = (*List)[static_cast<std::size_t>(I)];
  return {r.Num, r.GetIPAddress(), std::to_string(r.Port)};
}

}  // namespace

bool WriteServerConnParams(std::int32_t Id, std::int32_t User, std::uint64_t, TDM_44* DM, bool Notify,
                           const std::vector<TCSParamsRec>* List, bool SwitchOff) {
  return KrnGuarded("krn_Hw.WriteServerConnParams", false, [&] {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (cache == nullptr || DM == nullptr || !cache->Get_ObjectById2(Id, &node, "krn_Hw") || node.id != Id)
      return false;
    std::uint32_t evClass = 0x100000;
    if (User > 0)
      evClass |= 0x40000000;
    else
      User = KrnAppObjId.load();
    const std::string text = List != nullptr ? "Записать параметры подключения" : "Стереть параметры подключения";
    const std::int32_t n = List != nullptr ? static_cast<std::int32_t>(List->size()) : kErasedSlots;
    DM->xLogEvent(Id, User, 202, -1, evClass, -1, -1, text);
    if (SwitchOff) DM->xUpdateDeviceOnFlag(Id, false);
    const std::string source = Notify ? CommandSource(Id) : std::string();
    for (std::int32_t i = 0; i < n; ++i) {
      const TSlot slot = SlotAt(List, i);
      std::string params = slot.Host + ":" + slot.Port;
      params.push_back('\0');
      std::string error;
      if (!KrnRunCommandOverValidChannel(Id, 95, *DM, slot.Num, params, error)) {
        DM->xLogEvent(Id, KrnAppObjId.load(), 720, -1, 0x42000, -1, -1, text);
        if (Notify) DoUpdateRARMTermInfo(source, "Не удалось выполнить команду - " + error, Id, 2, false, kAllTerminals);
        return false;
      }
      if (Notify)
        DoUpdateRARMTermInfo(source, KrnServerParamsText(slot.Num, 0, slot.Host, slot.Port), Id, 1, false,
                             kAllTerminals);
      DM->xLogEvent(Id, User, 168, -1, evClass, -1, -1, KrnServerParamsText(slot.Num, 5, slot.Host, slot.Port));
    }
    DM->xLogEvent(Id, User, 62, -1, evClass, -1, -1, text);
    return true;
  });
}

}  // namespace qardoa::krn
