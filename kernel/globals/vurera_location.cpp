#include "kernel/globals/vurera_location.h"

#include <cstring>

#include "framework/text/code_page.h"

namespace qardoa::krn {
namespace {

// Reads the next field when it fits; false (nothing read) otherwise.
class TLocationReader {
 public:
  explicit TLocationReader(std::span<const std::uint8_t> Bytes) : fBytes(Bytes) {}

  template <class T>
  bool Take(T& Value) {
    if (fBytes.size() - fAt < sizeof(T)) return false;
    std::memcpy(&Value, fBytes.data() + fAt, sizeof(T));
    fAt += sizeof(T);
    return true;
  }

  bool TakeFloat(double& Value) {
    float value = 0;
    if (!Take(value)) return false;
    Value = value;
    return true;
  }

  bool TakeText(std::string& Value) {
    std::uint16_t length = 0;
    if (!Take(length) || fBytes.size() - fAt < length) return false;
    Value = DecodeBytes(fBytes.data() + fAt, length, KernelCodePage());
    fAt += length;
    return true;
  }

 private:
  std::span<const std::uint8_t> fBytes;
  std::size_t fAt = 0;
};

}  // namespace

TVurERA_Location DecodeVurERALocation(TVurERA_Location& Location,
                                      std::span<const std::uint8_t> Bytes, std::size_t Length) {
  Location = TVurERA_Location();
  TLocationReader reader(Bytes.first(Length < Bytes.size() ? Length : Bytes.size()));
  (void)(reader.TakeFloat(Location.fLatitude) && reader.TakeFloat(Location.fLongitude) &&
         reader.Take(Location.fTimestamp) && reader.TakeFloat(Location.fAccuracy) &&
         reader.TakeFloat(Location.fSpeed) && reader.TakeFloat(Location.fBearing) &&
         reader.TakeText(Location.fAddress));
  return Location;
}

}  // namespace qardoa::krn
