#include "kernel/feeds/app_action_templates.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/actions_xml.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/vehicles/blob_queries.h"

namespace qardoa::krn {

std::string updateAppActionsXMLTemplate(TDM_44& DM, const std::string& Xml, std::int32_t AppId) {
  std::string result;
  try {
    const std::int64_t id = DM.xGetIntValueTemplateFunc(
        Format("select id from objects where (ncnType=%d) and (ncn=%d)", 144, AppId),
        "updateAppActionsXMLTemplate", "TDM_44.updateAppActionsXMLTemplate");
    const std::string stored = DM.xGetStringValueTemplateFunc(
        Format("select DATA from OBJECTS_PROPERTIES where ID=%d", id), "composeActionsXML", "composeActionsXML");
    result = composeActionsXML(stored, Xml);
    // Without the application's object there is no row to hold the template.
    if (id < 1) return result;
    const std::int64_t rows = DM.xGetIntValueTemplateFunc(
        Format("select count(*) from OBJECTS_PROPERTIES where ID=%d", id), "updateAppActionsXMLTemplate",
        "TDM_44.updateAppActionsXMLTemplate");
    const std::string sql = rows == 0 ? Format("insert into OBJECTS_PROPERTIES (ID, DATA) values (%d, :XML_DATA)", id)
                                      : Format("update OBJECTS_PROPERTIES set DATA=:XML_DATA where ID=%d", id);
    InsertUpdateBlobQuery(DM, &DM.xSTAQuery, sql, "XML_DATA", result, true, "updateAppActionsXMLTemplate");
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.updateAppActionsXMLTemplate)(AppId=%d)", DM.thrname, AppId),
                E.what());
  }
  return result;
}

}  // namespace qardoa::krn
