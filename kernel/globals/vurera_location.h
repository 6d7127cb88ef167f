// The location a mobile alarm unit reports with its alarm: little-endian fields in a fixed
// order, as many as the bytes hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qardoa::krn {

struct TVurERA_Location {
  double fLatitude = 0;
  double fLongitude = 0;
  std::int64_t fTimestamp = 0;
  double fAccuracy = 0;
  double fSpeed = 0;
  double fBearing = 0;
  std::string fAddress;

  TVurERA_Location() = default;
  TVurERA_Location(double Latitude, double Longitude, std::int64_t Timestamp, double Accuracy,
                   double Speed, double Bearing, std::string Address)
      : fLatitude(Latitude),
        fLongitude(Longitude),
        fTimestamp(Timestamp),
        fAccuracy(Accuracy),
        fSpeed(Speed),
        fBearing(Bearing),
        fAddress(std::move(Address)) {}
};

// Latitude and longitude (32-bit floats), time stamp (64-bit), accuracy, speed and bearing
// (32-bit floats), then a 16-bit length and the address in the kernel's code page; the
// fields stop at the first that does not fit in Length bytes, the address is taken only
// whole.
TVurERA_Location DecodeVurERALocation(TVurERA_Location& Location,
                                      std::span<const std::uint8_t> Bytes, std::size_t Length);

}  // namespace qardoa::krn
