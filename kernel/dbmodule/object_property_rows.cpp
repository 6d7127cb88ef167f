#include "kernel/dbmodule/object_property_rows.h"

#include <exception>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

// Runs Work in the write query's own transaction: committed when it returns, rolled back
// when it raises.
template <class TWork>
void InWriteTransaction(TDM_44& DM, TWork&& Work) {
  TKrnQuery& q = DM.xWQuery;
  DM.StartTransaction(q);
  try {
    Work(q);
    q.Close();
    DM.CommitTransaction(q);
  } catch (...) {
    q.Close();
    DM.RollbackTransaction(q);
    throw;
  }
}

}  // namespace

bool GetDevPropsByObjId(TDM_44& DM, std::int32_t ID_OBJ, std::string& Xml) {
  try {
    Xml.clear();
    InWriteTransaction(DM, [&](TKrnQuery& q) {
      q.SetSQL("select DATA from OBJECTS_PROPERTIES where ID = :ID");
      q.SetParam("ID", TFbValue(ID_OBJ));
      q.Run(true);
      if (!q.Eof() && !q.Field(0).IsNull()) Xml = q.Field(0).AsString();
    });
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.GetDevPropsByObjId", E.what());
    return false;
  }
}

bool SetDevPropsByObjId(TDM_44& DM, std::int32_t ID_OBJ, const std::string& Xml) {
  try {
    InWriteTransaction(DM, [&](TKrnQuery& q) {
      q.SetSQL("update or insert into OBJECTS_PROPERTIES (ID, DATA) values (:ID, :DATA) matching (ID)");
      q.SetParam("ID", TFbValue(ID_OBJ));
      q.SetParam("DATA", TFbValue(Xml));
      q.Run(false);
    });
    return true;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.SetDevPropsByObjId", E.what());
    return false;
  }
}

std::int32_t SetObjROMByObjIdInDB(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t Type, const std::string& Data,
                                  const std::string& Dt, std::int32_t DtOffset) {
  try {
    std::int32_t act = -1;
    InWriteTransaction(DM, [&](TKrnQuery& q) {
      q.SetSQL("select ACT from INS_UPD_FIELD_OBJECTS_ROM(:ID_OBJECT, :ID_FIELD, :DATA, :DT, :DT_OFFSET)");
      q.SetParam("ID_OBJECT", TFbValue(ID_OBJ));
      q.SetParam("ID_FIELD", TFbValue(Type));
      q.SetParam("DATA", TFbValue(Data));
      q.SetParam("DT", TFbValue(Dt));
      q.SetParam("DT_OFFSET", TFbValue(DtOffset));
      q.Run(true);
      if (!q.Eof() && !q.Field(0).IsNull()) act = q.Field(0).AsInteger();
    });
    return act;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.SetObjROMByObjIdInDB", E.what());
    return -1;
  }
}

// pending: kernel database module: core and start-up load
bool SendSMSByCustId(TDM_44&, const std::string& SMSText, std::int32_t custId, std::int32_t objid) {
  NotePendingCall("SendSMSByCustId", {custId, objid}, SMSText);
  return PendingAnswer("SendSMSByCustId", 1).Value != 0;
}

// pending: kernel database module: core and start-up load
bool SendSMSByCarId(TDM_44&, const std::string& SMSText, std::int32_t objid) {
  NotePendingCall("SendSMSByCarId", {objid}, SMSText);
  return PendingAnswer("SendSMSByCarId", 1).Value != 0;
}

// pending: kernel database module: core and start-up load
void xUpdateAnothercustLastEI(TDM_44&, std::uint32_t fev_id, std::int32_t custId) {
  NotePendingCall("xUpdateAnothercustLastEI", {fev_id, custId});
}

}  // namespace qardoa::krn
