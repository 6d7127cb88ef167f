// Texts and bytes devices send about themselves, read as the kernel reads them: firmware
// version texts, a Contact ID message text, an SMS text, a mobile alarm's location and a
// communicator firmware file.
// Invariants: a version text raises nothing but a conversion failure; a communicator
// version gives a model of one or two characters and a version of digits; the GPRS timing
// stays in its bounds; a normalised SMS text never grows; a firmware image passes only
// with its signature; the Contact ID fields never exceed their widths.
#include <cstdint>
#include <span>
#include <string>

#include "framework/base/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/firmware_file.h"
#include "kernel/globals/id_texts.h"
#include "kernel/globals/kernel_services.h"
#include "kernel/globals/vurera_location.h"
#include "kernel/types/device_report_texts.h"

using namespace qardoa;
using namespace qardoa::krn;
using qardoa::fuzz::Check;

namespace {

void VersionTexts(std::string_view Text) {
  TDeviceVersionInfo info;
  try {
    tryToGetVersionDevice(info, Text);
  } catch (const EConvertError&) {
  }
  std::string model;
  char16_t letter = 0;
  std::int32_t version = -1;
  if (ParseQrd11Version(Text, model, letter, version)) {
    Check(model.size() == 1 || model.size() == 2, "a communicator model of another length");
    Check(version >= 0, "a negative communicator version");
  }
  ParseQrdK02Version(Text, model, letter, version);
  std::int32_t answer = static_cast<std::int32_t>(Text.size()) - 5;
  std::int32_t half = 0;
  std::int32_t scaled = 0;
  GetQrdDevVersionInfo(answer, half, scaled, Text);
  Check(answer >= 1 && answer <= 10 && half >= 1 && scaled >= 30, "GPRS timing out of bounds");
  const TVersion v = VersionStringToTVersion2(Text, u'V');
  Check(v.FMajor >= 0 && v.FMinor >= 0 && v.FRelease >= 0, "a negative version field");
  VersionStringToTVersion(Text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const std::span<const std::uint8_t> bytes(Data, Size);
  VersionTexts(text);

  std::string account, type, qualifier, code, group, zone;
  KrnSplitContactIdText(text, account, type, qualifier, code, group, zone);
  Check(account.size() <= 4 && type.size() <= 2 && qualifier.size() <= 1 && code.size() <= 3 &&
            group.size() <= 2 && zone.size() <= 3,
        "a Contact ID field wider than its digits");

  std::string sms(text);
  PrepareMSG(sms);
  Check(sms.size() <= Size, "a normalised SMS text grew");

  TVurERA_Location location;
  DecodeVurERALocation(location, bytes, Size);

  std::string signature;
  std::uint8_t checksum = 0;
  if (CheckFWImage(bytes, "fw.bin", signature, checksum))
    Check(signature.starts_with("QRD11"), "a firmware image passed without its signature");

  IsDottedIPv4(text);
  HasCyrillicOrSpace(text);
  std::string dashed(text);
  if (TryParseDashedNumber(dashed)) Check(dashed.find('-') == std::string::npos, "dash left");
  return 0;
}
