#include "kernel/feeds/device_templates.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

// pending: Database operations: client feeds, persons and imports
bool GetDevTemplate(TDM_44& DM, std::int32_t ObjType, std::int32_t SubType, std::string& xml,
                    const std::string& PreviosFunction) {
  bool found = false;
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return false;
    if (DM.Exec_Query(DM.xROQuery2,
                      Format("select T.TEMPLATE from DEV_TYPES_TEMPLATES D join TEMPLATES T on "
                             "T.ID_TEMPLATE = D.ID_TEMPLATE where D.TYPE_ = %d and D.SUBTYPE_ = %d",
                             ObjType, SubType),
                      true, false) &&
        !DM.xROQuery2.Eof() && !DM.xROQuery2.Field(0).IsNull()) {
      xml = DM.xROQuery2.Field(0).AsString();
      found = true;
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.GetDevTemplate)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  DM.CommitTransaction(DM.xROQuery2);
  return found;
}

}  // namespace qardoa::krn
