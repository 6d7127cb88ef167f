// The key holder's photo notice and the access-control log line.
#include <cinttypes>
#include <cstdio>

#include "kernel/custcache/person_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn {

namespace {

// The client applications that show key-holder photos.
constexpr std::int32_t kPhotoAppCodes[] = {4, 24, 25, 29, 30};

std::string PhotoTag(const char* Tag, const std::string& Value) {
  return std::string("<") + Tag + ">" + Value + "</" + Tag + ">";
}

}  // namespace

void SendShowPhotoToClients(std::int32_t ObjId, std::int32_t OwnerId, std::int32_t PhotoId,
                            const std::string& OwnerName, const std::string& AddInfo,
                            const std::string& Duty, TDateTime DateTime,
                            const std::string& PassportSer, const std::string& PassportNum,
                            const std::string& PassportAgency, const std::string& PassportDate,
                            std::int32_t Code) {
  const std::string xml = "<SHOW_PHOTO>" + PhotoTag("ID_OWNER", std::to_string(OwnerId)) +
                          PhotoTag("CODE", std::to_string(Code)) +
                          PhotoTag("ID_OBJ", std::to_string(ObjId)) + PhotoTag("ADD_INFO", AddInfo) +
                          PhotoTag("OWNER_NAME", OwnerName) +
                          PhotoTag("ID_PHOTO", std::to_string(PhotoId)) +
                          PhotoTag("DATE_TIME", DateTimeToStr37(true, DateTime)) +
                          PhotoTag("XO_DUTY", Duty) + PhotoTag("XO_PASSPORT_NUM", PassportNum) +
                          PhotoTag("XO_PASSPORT_AGENCY", PassportAgency) +
                          PhotoTag("XO_PASSPORT_SER", PassportSer) +
                          PhotoTag("XO_PASSPORT_DATE", PassportDate) + "</SHOW_PHOTO>";
  for (const std::int32_t appCode : kPhotoAppCodes) SendXmlDataToClientsByAcCode2(xml, appCode, 0);
}

void LogCkudPass(std::int32_t ObjId, std::int32_t PersonId, std::int32_t SlaveId,
                 std::int32_t ZoneId, std::int64_t KeyCode, const std::string& MsgName,
                 const std::string& Text) {
  if (!KrnLogCkud.load()) return;
  TkrnObjCh* cache = kc.load();
  const auto objText = [cache](std::int32_t Id) {
    return cache ? cache->Get_ObjCardNumOrName(Id) : std::string();
  };
  std::string chain;
  if (ZoneId > 0) chain = objText(ZoneId);
  if (SlaveId > 0) chain += (chain.empty() ? "" : "->") + objText(SlaveId);
  if (chain.empty()) chain = objText(ObjId);
  if (chain.empty()) chain = "Неизвестное устройство";
  std::string line = MsgName + " " + chain + " ";
  if (KeyCode > 0) {
    char key[32];
    std::snprintf(key, sizeof key, "<%012" PRIX64 "> ", static_cast<std::uint64_t>(KeyCode));
    line += key;
  }
  line += Text + " ";
  if (PersonId > 0) {
    if (TkrnPersonsCache* persons = kpersons.load()) line += persons->Get_PersonFIO(PersonId);
  }
  WriteCkudLog(line);
}

}  // namespace qardoa::krn
