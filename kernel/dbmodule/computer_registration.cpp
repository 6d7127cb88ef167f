// The kernel's own computer: found among the cached computers by its address, or
// registered (PC, OBJECTS and its property document) and loaded into the object cache.
// The label and the document travel as bound parameters.
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/catalogue_numbers.h"
#include "kernel/feeds/device_templates.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/this_computer.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kComputerType = 152;
constexpr std::int32_t kTypeLabelType = 145;

}  // namespace

bool TDM_44::xGetCompId(std::uint32_t IPaddress, std::uint32_t, std::string& CompName, std::int32_t& ACompId) {
  bool result = false;
  ACompId = 0;
  try {
    if (TkrnObjCh* objs = kc.load()) {
      for (const std::int32_t id : objs->Get_ObjectsIdsByType(kComputerType, "TDM_44.xGetCompId")) {
        TKrnConfigTreeNodeRec2 node{};
        if (!objs->Get_ObjectById2(id, &node, thrname) || node.id != id) continue;
        if (node.ObjInfo.IPaddress != IPaddress) continue;
        CompName = node.GetLABEL_();
        ACompId = id;
        break;
      }
    }
    if (ACompId == 0 && IPaddress != 0) {
      const std::int32_t newId = xGetObjectId();
      // Without an id nothing can be registered.
      if (newId > 0 && StartTransaction(X1)) {
        ACompId = newId;
        Exec_SQL(X1,
                 Format("insert into PC(ID,IPADDRESS,RIGHTS,SERIALNUM)values(%d,%d,%d,%d)", ACompId,
                        static_cast<std::int32_t>(IPaddress), 0, 0),
                 false);
        std::int32_t num = -1;
        const std::string label = xGetDefaultLabel(kComputerType, num);
        CompName = GetHostNameStr();
        if (CompName.empty()) CompName = label;
        const std::int32_t ncn = xGetCatNextNumberForRoot(*this);
        X1.SetSQL(Format("insert into OBJECTS (ID,PARID,NUMBER,LABEL,NCNTYPE,NCN,ISACTIVE,Cust_Id,Zone_Id)"
                         "values(%d,-1,1,:LABEL,%d,%d,1,-1,-1)",
                         ACompId, kComputerType, ncn));
        X1.SetParam("LABEL", CompName);
        Exec_SQL(X1, "", false);
        std::string xml;
        if (GetDevTemplate(*this, kComputerType, 1, xml, "TDM_44.xGetCompId")) {
          std::string light = makeLightTemplate(xml);
          SetParamInXMLString(light, "NAME", XMLEscapeAngles(CompName), true);
          SetParamInXMLString(light, "IPADDRESS", std::to_string(IPaddress), true);
          SetParamInXMLString(light, "SERIALNUM", "0", true);
          SetParamInXMLString(light, "LOCALADDRESS", std::to_string(ncn), true);
          X1.SetSQL(Format("insert into OBJECTS_PROPERTIES (ID, DATA) values (%d, :XML_DATA)", ACompId));
          X1.SetParam("XML_DATA", light);
          Exec_SQL(X1, "", false);
        }
        CommitTransaction(X1);
        result = true;
        xObjectModifyOrAdd(Format("<ID>%d</ID>", ACompId), false, "xGetCompId", false);
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetCompId"), E.what());
  }
  CommitTransaction(xROQuery);
  CommitTransaction(X1);
  return result;
}

std::int32_t TDM_44::xGetObjectId() {
  return static_cast<std::int32_t>(xGetIntValueTemplateFunc("select obj_num from get_obj_num", "xGetObjectId", ""));
}

std::string TDM_44::xGetDefaultLabel(std::int32_t NCNType, std::int32_t& Num) {
  try {
    if (Num == -1) Num = xGetCatNextNumber(*this, NCNType);
    const std::string name = xGetStringValueTemplateFunc(
        "select label from objects where(NCNType=" + std::to_string(kTypeLabelType) +
            ")and(Number=" + std::to_string(NCNType) + ")",
        "xGetDefaultLabel", "");
    return Format("%s %.6d", name, Num);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetDefaultLabel"), E.what());
    return {};
  }
}

}  // namespace qardoa::krn
