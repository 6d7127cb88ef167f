// The key-holder upload stream that workstations and the access-control import hand to
// the key-holder update, and the values of its update document. Layout, little-endian:
//   0   int32  N, the document's length in bytes
//   4   int32  P, the photo's length; below 0: no photo sent
//   8   N      the document, single-byte text in the host's code page
//   8+N P      the photo, only when P > 0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qardoa::krn {

struct TXoUpload {
  std::string Xml;  // decoded to UTF-8
  std::int32_t PhotoLen = -1;
  std::vector<std::uint8_t> Photo;
};

// False, with the reason in Error and Out untouched, unless N >= 0 and 8 + N + max(P, 0)
// fits the bytes.
bool ReadXoUploadStream(std::span<const std::uint8_t> Bytes, TXoUpload& Out, std::string& Error);

// The values of the update document: the first element of each name anywhere in it, tag
// names without regard to case, trimmed; integers -1 when missing or no integer.
struct TXoUpdateValues {
  std::int32_t XoId = -1;
  std::int32_t FotoId = -1;
  std::int32_t CertId = -1, DepId = -1, JobId = -1, StreetId = -1, SettlId = -1;
  std::string CertLabel, DepLabel, JobLabel, StreetLabel, Settlement;
  std::string Name, Patronymic, Surname, Workplace, CertSeries, CertNum, CertDate, TabNum, Email, Comment, BirthPlace,
      BirthDate;
  std::int32_t Sex = -1;
  std::string Phones, Keys;
  bool SendUpdate = false;  // "<SENDUPDATE>" in any letter case
};
TXoUpdateValues ReadXoUpdateValues(const std::string& Xml);

}  // namespace qardoa::krn
