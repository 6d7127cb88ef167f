// Two side tables of the object cache: the extended property text of each object (an XML
// fragment with elements such as "MAC"), and the checksum of each object's property links,
// so that only a real change of the properties that matter to the device runtime queues
// the object for loading.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/base/async_map.h"
#include "framework/base/sync.h"

namespace qardoa::krn {

class TRavixAutoloadTask;

// The check text of a property-link document: ID, CARID, TIMETOFAIL, MAC and
// ENCODEKEY_RESERV trimmed, each followed by ";", then whether the object is active and
// whether it is active and open. MaskKey puts "***" in place of a present key.
std::string PropLinkCheckText(const std::string& AProps, bool MaskKey);
// c XOR (checksum rotated left by 5) over the UTF-16 code units of the text.
std::uint32_t PropLinkChecksum(const std::string& CheckText);

class TObjPropsExt {
 public:
  TObjPropsExt();
  virtual ~TObjPropsExt() = default;
  TObjPropsExt(const TObjPropsExt&) = delete;
  TObjPropsExt& operator=(const TObjPropsExt&) = delete;

  // The task a changed property link is queued to; set once by the cache.
  void Attach(TRavixAutoloadTask* Task) noexcept { fTask = Task; }

  // Adds the text of a new object; an object with a text already is a failure. The
  // underscore forms raise, the others log and answer false.
  void _propex_Add(std::int32_t ObjId, const std::string& aPropEx);
  bool propex_Add(std::int32_t ObjId, const std::string& aPropEx);
  // Adds or replaces.
  void _propex_Update(std::int32_t ObjId, const std::string& aPropEx);
  virtual bool propex_Update(std::int32_t ObjId, const std::string& aPropEx);
  // Stores aPropEx only for an object without a text; false for an empty aPropEx.
  bool propex_PartUpdate(std::int32_t ObjId, const std::string& aPropEx);
  std::string _propex_Get(std::int32_t ObjId);
  virtual std::string propex_Get(std::int32_t ObjId);
  // The element "MAC" read as a hexadecimal number; with RevertBytes its low six bytes in
  // reverse order. 0 when missing or not hexadecimal.
  std::int64_t propex_GetMAC(std::int32_t ObjId, bool RevertBytes);
  // Removes the text; an absent one is no failure. Called by the delete walk.
  virtual void _propex_Delete(std::int32_t ObjId);
  bool propex_Delete(std::int32_t ObjId);
  virtual std::int32_t propex_GetCount();

  // Stores the checksum of the document's property links and queues the object for
  // loading when it is new or changed.
  virtual void proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                            const std::string& AThrname, const std::string& ASender);
  // Removes the object's checksum; queues the object only when it had one.
  virtual void proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                               const std::string& ASender);

 private:
  TSyncMREW fSync{"fObjPropsExcerpts"};
  std::map<std::int32_t, std::string> fObjPropsExcerpts;
  TAsyncMap<std::int32_t, std::uint32_t> fObjPropsLinkhash;
  TRavixAutoloadTask* fTask = nullptr;
};

}  // namespace qardoa::krn
