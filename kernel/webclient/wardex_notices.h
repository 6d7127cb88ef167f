// Notices to the web clients of both protocol versions that objects or contracts changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// pending: web-client protocol
// The objects ObjIds changed; nothing for an empty list.
void WardexNotyDevicesModify(const std::string& ThreadName, const std::vector<std::int32_t>& ObjIds);
// pending: web-client protocol
// The contracts DogIds changed; -1 stands for all of them.
void WardexNotyContractsModify(const std::string& ThreadName, const std::vector<std::int32_t>& DogIds);
// pending: web-client protocol
// The cards CustIds changed; nothing for an empty list.
void WardexNotyCustsModify(const std::string& ThreadName, const std::vector<std::int32_t>& CustIds);

}  // namespace qardoa::krn
