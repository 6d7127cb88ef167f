// The short XML documents the workstations read about cards, devices and key holders: the
// brief state of a card or device, a key holder's information sheet, the phone list of a
// card or person, the key holders of a card with their keys and phones, and a card's
// extended brief information. Plain concatenated text, no declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;
struct TCardStatusRec;
struct TKrnMsgHandlerRec;
struct TKrnEventHandlerRec;

// Whether the zone-key list holds exactly that zone, key and second key.
bool IsZoneKeyInList(const std::vector<TZxk>& List, std::int32_t IdZone, std::int32_t IdKey, std::int32_t IdKey2);

// "<CustStatusInfo>" of a card: without the old status, with it, with it and a tag (only
// when not 0), and from an event record.
std::string xBuildXmlBriefCustInfoByCardStatusRec(TDM_44& DM, TCardStatusRec& CardStatus);
std::string xBuildXmlBriefCustInfoByCardStatusRec2(TDM_44& DM, TCardStatusRec& CardStatus, std::int32_t& oldstatus,
                                                   std::int32_t& oldstatusext);
std::string xBuildXmlBriefCustInfoByMHR(TDM_44& DM, const TKrnMsgHandlerRec& MHR, std::int32_t oldstatus,
                                        std::int32_t oldstatusext, std::int32_t Tag);
std::string xBuildXmlBriefCustInfoByEventRec(TDM_44& DM, const TKrnEventHandlerRec& EvHR, std::int32_t oldstatus,
                                             std::int32_t oldstatusext);
// "<ObjStatusInfo>" of a device; a negative state is left out.
std::string xBuildXmlBriefObjState(TDM_44& DM, std::int32_t Dev_Id, std::int32_t State, std::int32_t State_Ex,
                                   std::int32_t State_HW, TDateTime StateDT, TDateTime StateHWDT);

// The key holder's information sheet, operator form (the database's row and phones, the
// cached home address); Id_Cust and ShowPINS take no part. Empty without the row.
std::string xGetXmlInfoByIDXO(TDM_44& DM, std::int32_t Id_XO, std::int32_t Id_Cust, bool ShowPINS);
// The client form: the row's first record with the cached address and phones.
std::string xGetXmlInfoByIDXO_Client(TDM_44& DM, std::int32_t Id_XO);
// "<Телефоны>" of the owner's cached phones, those of ExclPhoneType left out (-1: none);
// empty when the owner has no phone.
std::string xGetXmlPhones(TDM_44& DM, std::int32_t owner_id, std::int32_t Owner_Type, std::int32_t ExclPhoneType);
// The key holders of a card with their keys, phones and home address; with AddAttr inside
// "<Хоз.Органы>", without it each with the card's id. Empty for a card without holders.
std::string xGetXmlXoForCust(TDM_44& DM, std::int32_t custId, bool AddAttr);
// The "<Ключ>" elements of the holder's keys and of the zone's key pairs whose first key is
// the holder's; Id_Cust takes no part.
std::string xGetXmlXOKeysWithRightsForCust(TDM_44& DM, std::int32_t Id_Cust, std::int32_t Id_Zone,
                                           std::int32_t XO_Id);
// The card's "<Характеристика>" document with xos as its key-holder part when not empty.
std::string xGetXmlCustExtBriefInfo(TDM_44& DM, std::int32_t Id_Cust, const std::string& xos);

}  // namespace qardoa::krn
