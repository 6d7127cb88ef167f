// The extended property texts of objects and the checksums of their property links.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qardoa::krn {

// One application of an object's property document as property links.
struct TPropLinkCall {
  std::int32_t ObjId = 0;
  std::string AProps;
  std::string ALabel;
  std::string AThrname;
  std::string ASender;
};

class TObjPropsExt {
 public:
  virtual ~TObjPropsExt() = default;

  // Removes the object's extended property text; the caller holds the object-index lock.
  virtual void _propex_Delete(std::int32_t ObjId);
  // Removes the object's property-link checksum.
  virtual void proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                               const std::string& ASender);
  // pending: extended properties, property links and Vekra sections
  // Adds or replaces the object's extended property text; true when stored.
  virtual bool propex_Update(std::int32_t ObjId, const std::string& aPropEx);
  // The object's extended property text; empty when none.
  virtual std::string propex_Get(std::int32_t ObjId);
  virtual std::int32_t propex_GetCount();
  // Applies the object's property document as property links; the calls are kept.
  virtual void proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                            const std::string& AThrname, const std::string& ASender);
  // The property-link applications since the last take, oldest first.
  std::vector<TPropLinkCall> TakePropLinkCalls();

 private:
  std::mutex fSync;
  std::map<std::int32_t, std::string> fPropEx;
  std::vector<TPropLinkCall> fPropLinkCalls;
};

}  // namespace qardoa::krn
