// The scripts the library carries: creation scripts "ms_<major>_<minor>_<release>" and
// update scripts "up_<id>", Windows-1251 text stored behind a length prefix, looked up by
// name among the embedded resources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbupdate/qrddbupdate/embedded_resources.h"
#include "dbupdate/qrddbupdate/update_info.h"
#include "framework/base/exceptions.h"

namespace qardoa::dbup {

// A resource name the library does not carry: "Resource <name> not found".
class EResNotFound : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EResNotFound)
  using Exception::Exception;
};

// A resource whose length prefix does not fit its bytes.
class EResourceFormat : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EResourceFormat)
  using Exception::Exception;
};

// The first update id; ids run from here to LastUpdateId, some of them missing.
inline constexpr std::int32_t kFirstUpdateId = 100;

std::string CreationScriptName(const TVersion& Version);
std::string UpdateScriptName(std::int32_t UpdateId);

bool ScriptResourceExists(std::string_view Name) noexcept;
// The stored text bytes of a resource, checked against its length prefix.
std::string ResourceBytes(const TEmbeddedResource& Resource);
// The stored text bytes of the named resource; raises EResNotFound or EResourceFormat.
std::string ReadScriptResource(std::string_view Name);
// The named script as text.
std::string LoadScriptText(std::string_view Name);
// The last update id the library carries.
std::int32_t LastUpdateId();

// Windows-1251 bytes as text, one character per byte, whatever the process locale.
std::string AnsiBytesToText(std::string_view Bytes);

}  // namespace qardoa::dbup
