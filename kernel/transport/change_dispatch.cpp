#include "kernel/transport/change_dispatch.h"

#include <atomic>
#include <exception>
#include <set>
#include <stdexcept>

#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/access_uploads.h"
#include "kernel/transport/card_changes.h"
#include "kernel/transport/device_changes.h"
#include "kernel/transport/key_changes.h"
#include "kernel/transport/request_changes.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/krn_ulog.h"

namespace qardoa::krn {

namespace {

std::atomic<std::uint32_t> gInflateLimit{kKrnZFrameDefaultCap};

constexpr const char* kDefaultWhere = "TKrnUpdateHandler.DoUpdateQardoObject";

using TKindProc = void (*)(TChangeMsg&);

// One object code: its routine and the actions it handles (empty: any).
struct TKind {
  std::int32_t objCode;
  TKindProc Apply;
  std::set<std::int32_t> Actions;
};

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {-1, ApplyReinitRequest, {1}},
      {1, ApplyDeviceChange, {3, 4, 5, 6, 7, 8, 9}},
      {2, ApplyLabelChange, {4, 6, 8}},
      {3, ApplyCardChange, {8, 9}},
      {4, ApplyKeyHolderChange, {4, 5, 7, 8, 9}},
      {5, ApplyKeyChange, {4, 6, 7, 9}},
      {6, ApplyZoneKeyChange, {4, 5, 6, 7, 9}},
      {7, ApplyCardBindingChange, {4, 6, 7, 8, 9}},
      // Every action of time zones notifies the clients; only 4, 6, 7 and 9 change data.
      {8, ApplyTimeZoneChange, {}},
      {9, ApplyAddressChange, {4, 5, 6, 8, 9}},
      {10, ApplyLinkChange, {5, 7}},
      {11, ApplyRangeChange, {5, 7, 9}},
      {12, ApplyPhoneChange, {4, 5, 6, 7, 8, 9}},
      {13, ApplyContractChange, {4, 6, 8, 9}},
      {14, ApplyParamsChange, {8}},
      {15, ApplyProfileChange, {}},
      {18, ApplyAccessZoneChange, {4, 6, 8}},
      {19, ApplyAccessLevelChange, {4, 6, 8}},
      {21, ApplyGroupChange, {4, 5, 6, 7, 8, 9}},
      {22, ApplyScriptChange, {2, 4, 6, 8}},
      {23, ApplyHolidayChange, {7, 9}},
      {47, ApplyZonePassEvent, {8}},
      {48, ApplyTaskChange, {4, 6, 8, 15}},
      {51, ApplyPhotoChange, {5, 7, 9}},
      {52, ApplySchemesChange, {}},
  };
  return kinds;
}

const TKind* KindOf(std::int32_t objCode) {
  for (const TKind& k : Kinds())
    if (k.objCode == objCode) return &k;
  return nullptr;
}

bool IsControllerRequest(std::int32_t objCode) {
  return (objCode >= 26 && objCode <= 46) || objCode == 49 || objCode == 50;
}

// The text an exception of a kind and action is logged with.
std::string WhereOf(std::int32_t objCode, std::int32_t actCode) {
  const std::string base = " --> TKrnUpdateHandler.Execute";
  switch (objCode) {
    case 1:
      switch (actCode) {
        case 3: return base + ".crrXMLDEV_LINK";
        case 4: return base + ".crrXMLDEV_ADD";
        case 5: return base + ".crrXMLDEV_MASSADD";
        case 6:
        case 7: return base + ".crrXMLDEV_DELETE";
        case 8: return base + ".crrXMLDEV_MODIFY";
        case 9: return base + ".crrXMLDEV_MASSMODIFY";
        default: return kDefaultWhere;
      }
    case 18:
      if (actCode == 6) return base + ".crrXMLDEV_DELETE";
      return base + ".crrXMLDEV_ADD";
    case 19:
      if (actCode == 4 || actCode == 8) return base + ".crrXMLDEV_ADD";
      return kDefaultWhere;
    case 10: return base + ".crrXMLDEV_LINK.qrdObjLink";
    case 11: return base + ".crrXMLDEV_LINK.qrdObjRange";
    case 14: return base + ".qrdActUpd.qrdParam";
    case 15: return base + ".crrXMLDEV_LINK.qrdObjProfile";
    case 23: return base;
    case 51: return std::string(kDefaultWhere) + " qrdObjXoPhoto";
    default: return kDefaultWhere;
  }
}

}  // namespace

void SetChangeListInflateLimit(std::uint32_t Bytes) { gInflateLimit.store(Bytes); }
std::uint32_t ChangeListInflateLimit() { return gInflateLimit.load(); }

std::int32_t DoUpdateQardoObject(TKrnUpdateHandler& Handler, std::int32_t objCode, std::int32_t actCode,
                                 const std::string& Text, std::uint64_t link, std::int32_t mode, TDM_44* DM) {
  TChangeMsg m{Handler, DM != nullptr ? DM : Handler.Module(), objCode, actCode, Text, link, mode};
  try {
    if (IsControllerRequest(objCode)) {
      if (actCode == 8) ApplyControllerRequest(m);
      return m.Result;
    }
    const TKind* kind = KindOf(objCode);
    if (kind == nullptr) return m.Result;
    if (!kind->Actions.empty() && kind->Actions.count(actCode) == 0) return m.Result;
    kind->Apply(m);
  } catch (const std::exception& E) {
    KrnLogError(WhereOf(objCode, actCode), E.what());
  }
  return m.Result;
}

bool TakeItem(std::string& Text, const std::string& Tag, std::string& Item) {
  if (!XMLNodeAssigned(Text, Tag)) return false;
  const std::size_t before = Text.size();
  Item = GetValueFromXMLwithDelete(Text, Tag);
  // An element that cannot be cut out (no close tag) ends the list.
  return Text.size() < before;
}

bool TakeCompressedList(TChangeMsg& M, const char* FailWhere) {
  if (!XMLNodeAssigned(M.Text, "CMP_STR")) return false;
  std::string rest = M.Text;
  std::string packed = GetValueFromXMLwithDelete(rest, "CMP_STR");
  if (packed.empty()) return false;
  if (!ZDecompressStrInPlace(packed, ChangeListInflateLimit())) {
    if (FailWhere != nullptr) KrnLogError(FailWhere, "Ошибка распаковки списка CMP_STR");
    return false;
  }
  M.Text = std::move(packed);
  return true;
}

std::vector<std::string> CutAtId(const std::string& Text) {
  static const std::string kClose = "</ID>";
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at = Text.find(kClose); at != std::string::npos; at = Text.find(kClose, from)) {
    pieces.push_back(Text.substr(from, at + kClose.size() - from));
    from = at + kClose.size();
  }
  return pieces;
}

bool PieceId(const std::string& Piece, std::int32_t& Id) {
  return TryStrToInt32(TrimBlanks(GetValueFromXML(Piece, "ID")), Id);
}

std::int32_t StrToIntOrThrow(const std::string& Text) {
  std::int32_t v = 0;
  if (!TryStrToInt32(TrimBlanks(Text), v)) throw std::invalid_argument("'" + Text + "' is not a valid integer value");
  return v;
}

void DbChangeEvent(const TChangeMsg& M, std::int32_t ObjId, const std::string& Text) {
  if (!M.H.LogDbChanges.load()) return;
  std::int32_t cust = -1;
  if (TkrnObjCh* cache = kc.load()) cust = cache->Get_CustIdByObjId(ObjId);
  KrnQueueLogEvent(ObjId, KrnAppObjId.load(), 100, -1, 0x41000, cust, -1, Text, 0, 0);
}

void XoKeyLog(const std::string& Text) { ULog::TLog::saveToFile("logXoKey", Text, ULog::wmLog, true); }

void XoKeyCaseLog(const std::string& Prefix, const std::string& Text) { XoKeyLog(Prefix + "\"" + Text + "\""); }

}  // namespace qardoa::krn
