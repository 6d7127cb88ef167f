#include "kernel/requests/config_change_requests.h"

#include <array>
#include <exception>
#include <string>

#include "framework/base/sync.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/corra_codes.h"
#include "kernel/vehicles/object_removal.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kDeviceObjCode = 1;
constexpr std::int32_t kDeleteByLabel = 2;

// The applier's change kind of each device request.
std::int32_t DeviceChangeKind(std::int16_t Code) {
  switch (Code) {
    case crrXMLDEV_ADD: return 4;
    case crrXMLDEV_DELETE: return 6;
    case crrXMLDEV_MODIFY: return 8;
    case crrXMLDEV_MASSADD: return 5;
    case crrXMLDEV_LINK: return 3;
    case crrXMLDEV_MASSMODIFY: return 9;
    default: return 0;
  }
}

std::string ConfigBodyText(const TRequestContext& Ctx) {
  return BufToStrCodepage(Ctx.Body, Ctx.Len > 0 ? Ctx.Len : 0);
}

template <class TBody>
void GuardedChange(const std::string& Place, TBody Body) {
  try {
    Body();
  } catch (const std::exception& E) {
    KrnLogError(Place, E.what());
  }
}

std::string ArrowPlace(std::int16_t Code) { return " --> ServerMessageHandler." + CorraCodeName(Code); }

void ChangeLabel(const std::string& ThreadName, const std::string& Xml) {
  const std::int32_t id = GetValueFromXML(Xml, "id", -1);
  const std::string value = GetValueFromXML(Xml, "value");
  if (value.empty()) {
    delObjectFromKC(id, ThreadName, kDeleteByLabel);
    return;
  }
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  {
    // Readers copy nodes under the store's lock: the label changes under it too.
    const SyncWriteGuard guard(objects->Store().Lock());
    if (const PKrnConfigTreeNodeRec2 node = objects->Store().iGet_ObjectById(id)) {
      node->SetLABEL_(value);
      return;
    }
  }
  TKrnConfigTreeNodeRec2 node{};
  node.id = id;
  node.objType = kLabelOnlyObjType;
  node.SetLABEL_(value);
  objects->AddObject(node, ThreadName);
}

}  // namespace

void ServeDeviceChange(TRequestContext& Ctx) {
  const std::string xml = ConfigBodyText(Ctx);
  const std::int32_t kind = DeviceChangeKind(Ctx.msg.kod);
  GuardedChange(ArrowPlace(Ctx.msg.kod), [&] {
    if (TKrnUpdateHandler* applier = KrnUpdateHandler.load())
      applier->PushMSG(kDeviceObjCode, kind, xml, Ctx.Handler.LRHR.link, 0);
  });
}

void ServeParamChange(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::string xml = ConfigBodyText(Ctx);
  GuardedChange(ArrowPlace(Ctx.msg.kod), [&] { dm->xUpdateParams(xml); });
}

void ServeProfileChange(TRequestContext&) {
  GuardedChange("ServerMessageHandler.crrXMLPROFILE_CHANGE", [] { SendXmlDataToClients2("<ChangeProfile/>", false); });
}

void ServeLabelChange(TRequestContext& Ctx) {
  const std::string xml = ConfigBodyText(Ctx);
  GuardedChange("ServerMessageHandler.crrXMLLABEL_CHANGE", [&] { ChangeLabel(Ctx.Handler.NameThr(), xml); });
  // The cache may refuse the node; the other clients hear of the change all the same.
  GuardedChange("ServerMessageHandler.crrXMLLABEL_CHANGE",
                [&] { SendBufferDataToClients2(Ctx.Body, Ctx.Len, crrXMLLABEL_CHANGE); });
}

void ServeRangeDelete(TRequestContext& Ctx) {
  GuardedChange(ArrowPlace(Ctx.msg.kod),
                [&] { SendBufferDataToClients2(Ctx.Body, Ctx.Len, crrXMLDEV_RANGE_DELETE); });
}

std::span<const TRequestCaseRow> ConfigChangeCases() {
  static constexpr std::array<TRequestCaseRow, 10> kCases{{
      {crrXMLDEV_ADD, &ServeDeviceChange},
      {crrXMLDEV_DELETE, &ServeDeviceChange},
      {crrXMLDEV_MODIFY, &ServeDeviceChange},
      {crrXMLDEV_MASSADD, &ServeDeviceChange},
      {crrXMLPARAM_CHANGE, &ServeParamChange},
      {crrXMLDEV_LINK, &ServeDeviceChange},
      {crrXMLPROFILE_CHANGE, &ServeProfileChange},
      {crrXMLLABEL_CHANGE, &ServeLabelChange},
      {crrXMLDEV_MASSMODIFY, &ServeDeviceChange},
      {crrXMLDEV_RANGE_DELETE, &ServeRangeDelete},
  }};
  return kCases;
}

}  // namespace qardoa::krn
