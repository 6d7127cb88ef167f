// The object rows the request thread writes besides states and events: the property
// document (OBJECTS_PROPERTIES.DATA) and the stored device values (OBJECTS_ROM), each read
// and written with bound values.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// The object's property document; false when the read failed. A missing row reads as an
// empty document.
bool GetDevPropsByObjId(TDM_44& DM, std::int32_t ID_OBJ, std::string& Xml);
// Writes the document, creating the row when missing; false on failure.
bool SetDevPropsByObjId(TDM_44& DM, std::int32_t ID_OBJ, const std::string& Xml);
// One stored value through INS_UPD_FIELD_OBJECTS_ROM: its ACT (0 unchanged, 1 added,
// 2 changed), or -1 on failure. Dt is a date-time text; an empty or unreadable one stores none.
std::int32_t SetObjROMByObjIdInDB(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t Type, const std::string& Data,
                                  const std::string& Dt, std::int32_t DtOffset);

// SMS texts to the phones of a card and to the additional phones of a car; true when sent.
// pending: kernel database module: core and start-up load
bool SendSMSByCustId(TDM_44& DM, const std::string& SMSText, std::int32_t custId, std::int32_t objid);
bool SendSMSByCarId(TDM_44& DM, const std::string& SMSText, std::int32_t objid);
// The card's last operator action. pending: kernel database module: core and start-up load
void xUpdateAnothercustLastEI(TDM_44& DM, std::uint32_t fev_id, std::int32_t custId);

}  // namespace qardoa::krn
