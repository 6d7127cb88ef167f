#include "dbupdate/qrddbupdate/embedded_scripts.h"

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "framework/text/integers.h"

namespace qardoa::dbup {

namespace {

constexpr std::size_t kLengthPrefix = 4;

const TEmbeddedResource* FindEmbeddedResource(std::string_view Name) noexcept {
  for (const TEmbeddedResource& R : EmbeddedResources())
    if (Name == R.Name) return &R;
  return nullptr;
}

}  // namespace

std::string CreationScriptName(const TVersion& Version) {
  return Format("ms_%d_%d_%d", Version.FMajor, Version.FMinor, Version.FRelease);
}

std::string UpdateScriptName(std::int32_t UpdateId) { return "up_" + std::to_string(UpdateId); }

bool ScriptResourceExists(std::string_view Name) noexcept { return FindEmbeddedResource(Name) != nullptr; }

std::string ResourceBytes(const TEmbeddedResource& Resource) {
  const std::size_t Size = static_cast<std::size_t>(Resource.End - Resource.Begin);
  if (Size < kLengthPrefix)
    throw EResourceFormat(Format("Resource %s has no length", Resource.Name));
  const unsigned char* P = Resource.Begin;
  const std::size_t Length = std::size_t{P[0]} | std::size_t{P[1]} << 8 | std::size_t{P[2]} << 16 |
                             std::size_t{P[3]} << 24;
  if (Length > Size - kLengthPrefix)
    throw EResourceFormat(Format("Resource %s claims %d bytes but holds %d", Resource.Name,
                                 static_cast<std::int64_t>(Length),
                                 static_cast<std::int64_t>(Size - kLengthPrefix)));
  return std::string(reinterpret_cast<const char*>(P + kLengthPrefix), Length);
}

std::string ReadScriptResource(std::string_view Name) {
  const TEmbeddedResource* R = FindEmbeddedResource(Name);
  if (!R) throw EResNotFound(Format("Resource %s not found", Name));
  return ResourceBytes(*R);
}

std::string LoadScriptText(std::string_view Name) { return AnsiBytesToText(ReadScriptResource(Name)); }

std::int32_t LastUpdateId() { return StrToInt(EmbeddedLastUpdateId()); }

std::string AnsiBytesToText(std::string_view Bytes) { return DecodeBytes(Bytes, CodePage::Cp1251); }

}  // namespace qardoa::dbup
