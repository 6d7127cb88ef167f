#include "kernel/hardware/server_conn_params.h"

#include <cjson/cJSON.h>

#include <memory>

#include "kernel/globals/kernel_log_calls.h"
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

}  // namespace qardoa::krn
