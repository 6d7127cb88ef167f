#include "kernel/feeds/building_characteristics.h"

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_extended_data.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/feeds/key_holder_values.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

namespace {

const std::string kEmptyCharacteristics = "<Характеристика></Характеристика>";
constexpr std::int16_t kTechnicianOwnerType = 2;
constexpr std::int16_t kTechnicianPhoneType = 4;

bool Blank(const std::string& Text) { return TrimBlanks(Text).empty(); }

// The element with the escaped value, when the value is not blank.
std::string Filled(std::string_view Name, const std::string& Value) {
  return Blank(Value) ? std::string() : XoElement(Name, XMLEscapeAngles(Value));
}

std::string Characteristics(TDM_44& DM, std::int32_t custId, const TkrnAnotherCustExt& X, const std::string& xos) {
  std::string xml = "<Характеристика>";
  xml += Filled("Подъезд", X.PODEZD) + Filled("Этаж", X.FLOOR) + Filled("Комнат", X.ROOMS) +
         Filled("Окон", X.windows) + Filled("Фасад", X.FRONT) + Filled("Торец", X.TOREC) + Filled("Тыл", X.BACK) +
         Filled("Балкон", X.BALKON_STR) + Filled("Тип_постройки", X.BUILDING_STR) +
         Filled("Код_подъезда", X.PODEZDCOD);
  if (TkrnObjCh* objects = kc.load(); objects != nullptr && X.OBJOPEN > 0) {
    const std::string opening = objects->Get_LabelByObjId(X.OBJOPEN);
    if (!opening.empty()) xml += XoElement("Вскрытие", opening);
  }
  if (!Blank(X.CUSTDESCRIPTION)) xml += XoElement("Дополнительно", XMLEscapeAnglesKeepLines(X.CUSTDESCRIPTION));
  xml += "<Описание></Описание><Заблокировано>" + XMLEscapeAnglesKeepLines(X.OBJHARDWARE) + "</Заблокировано>";
  if (TkrnCustsCh* custs = kcusts.load(); custs != nullptr && custs->Get_CustById(custId) != nullptr) {
    if (X.OBJKEYSNUM > 0) xml += Format("<Ключей_от_объекта>%d</Ключей_от_объекта>", X.OBJKEYSNUM);
    if (X.OBJPODEZDNUM > 0) xml += Format("<Ключей_от_подъезда>%d</Ключей_от_подъезда>", X.OBJPODEZDNUM);
  }
  xml += Blank(xos) ? xGetXmlXoForCust(DM, custId, true) : xos;
  return xml + "</Характеристика>";
}

// The cached card's route, read under the card's lock; nothing for a card not cached.
std::optional<std::string> CachedRoute(std::int32_t custId) {
  TkrnCustsCh* custs = kcusts.load();
  const PKrnCustRec card = custs != nullptr ? custs->Get_CustById(custId) : nullptr;
  if (card == nullptr) return std::nullopt;
  TCustText route;
  {
    const auto lock = custs->LockCard(card);
    route = card->AnotherCust_Ext.CustObjRoute;
  }
  return CustTextOf(route);
}

std::string TechnicianPhones(std::int32_t PersonId) {
  TkrnPhonesCache* phones = krnPhonesCache.load();
  if (phones == nullptr) return {};
  std::string joined;
  for (const TKrnPhoneRec& p : phones->Get_PhonesByType(PersonId, kTechnicianOwnerType, kTechnicianPhoneType)) {
    if (!joined.empty()) joined += "\r\n";
    joined += p.GetPhone();
  }
  return joined;
}

std::string DepartmentElement(const TDM_44& DM, std::int32_t Dep) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr || Dep <= 0) return {};
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  if (!objects->Get_ObjectById2(Dep, node.get(), DM.fOwnerThreadName)) return {};
  return "<Dep>" + node->GetLABEL_() + "</Dep>";
}

}  // namespace

std::string xGetXKA(TDM_44& DM, std::int32_t custId, const std::string& xos) {
  try {
    TkrnAnotherCustExt ext;
    if (!xGetAnothercustExtInfo(DM, custId, ext)) return kEmptyCharacteristics;
    return Characteristics(DM, custId, ext, xos);
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".xGetXKA", E.what());
  }
  return kEmptyCharacteristics;
}

void xSendXKAByCustId(TDM_44& DM, std::uint64_t Link, std::int32_t custId, std::int32_t SessId) {
  try {
    std::string xml = xGetXKA(DM, custId, "");
    if (SessId != 0) {
      xml += Format("<sessid>%d</sessid><custid>%d</custid>", SessId, custId);
      if (const std::optional<std::string> route = CachedRoute(custId)) xml += "<route>" + *route + "</route>";
    }
    FeedEnvironment()->Sender.SendXmlDataToClientByLink(Link, xml);
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".xSendXKAByCustId", E.what());
  }
}

std::string xBuildXmlPersonsInfoByJobId(TDM_44& DM, std::int32_t JobId) {
  if (JobId <= 0) return "<InfoPersonsTechiks/>";
  try {
    std::string xml = "<InfoPersonsTechiks>";
    TkrnPersonsCache* persons = kpersons.load();
    for (const std::int32_t id : persons != nullptr ? persons->Get_PersonsIdsJobID(JobId) : Tabc()) {
      // A copy under the cache's lock: a concurrent add may move the records.
      std::optional<TKrnPersonInfo> person;
      persons->ProcessPerson([&](TKrnPersonInfo* P) { if (P != nullptr) person = *P; }, id);
      if (!person) continue;
      const std::string fio(TrimBlanks(person->Name3() + " " + person->Name1() + " " + person->Name2()));
      xml += "<Technik><ID>" + std::to_string(person->Id_Person + 0) + "</ID><FIO>" + fio + "</FIO><DepID>" +
             std::to_string(person->Dep + 0) + "</DepID>" + DepartmentElement(DM, person->Dep) + "<Phone>" +
             TechnicianPhones(id) + "</Phone></Technik>";
    }
    return xml + xBuildXmlSupportFirm(DM) + "</InfoPersonsTechiks>";
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xBuildXmlPersonsInfoByJobId"), E.what());
  }
  return {};
}

std::string xBuildXmlSupportFirm(TDM_44& DM) {
  std::string xml = "<INFOSUPPORTFIRM>";
  try {
    if (TkrnObjCh* objects = kc.load(); objects != nullptr) {
      for (const std::int32_t id : objects->Get_ObjectsIdsByType(kSupportFirmType, DM.fOwnerThreadName)) {
        xml += "<SUPPORTFIRM><ID>" + std::to_string(id) + "</ID><NAME>" + objects->Get_LabelByObjId(id) +
               "</NAME></SUPPORTFIRM>";
      }
    }
    xml += "</INFOSUPPORTFIRM>";
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xBuildXmlSupportFirm"), E.what());
  }
  return xml;
}

}  // namespace qardoa::krn
