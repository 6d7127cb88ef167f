#include "kernel/feeds/xo_upload_stream.h"

#include <cstring>

#include "framework/text/code_page.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"

namespace qardoa::krn {

namespace {

std::int32_t StreamInt32(std::span<const std::uint8_t> Bytes, std::size_t At) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Bytes[At + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

std::string UpdateText(const std::string& Xml, const std::string& Upper, const char* Name) {
  return std::string(TrimBlanks(GetValueFromUpperXML(Xml, Upper, Name)));
}

}  // namespace

bool ReadXoUploadStream(std::span<const std::uint8_t> Bytes, TXoUpload& Out, std::string& Error) {
  if (Bytes.size() < 8) {
    Error = "поток короче заголовка (" + std::to_string(Bytes.size()) + " байт)";
    return false;
  }
  const std::int32_t n = StreamInt32(Bytes, 0);
  const std::int32_t p = StreamInt32(Bytes, 4);
  const std::uint64_t need = 8 + static_cast<std::uint64_t>(n < 0 ? 0 : n) + static_cast<std::uint64_t>(p > 0 ? p : 0);
  if (n < 0 || need > Bytes.size()) {
    Error = "N=" + std::to_string(n) + " P=" + std::to_string(p) + " не помещаются в " + std::to_string(Bytes.size()) +
            " байт";
    return false;
  }
  Out.Xml = DecodeBytes(Bytes.data() + 8, static_cast<std::size_t>(n), KernelCodePage());
  Out.PhotoLen = p;
  Out.Photo.clear();
  if (p > 0) Out.Photo.assign(Bytes.begin() + 8 + n, Bytes.begin() + 8 + n + p);
  return true;
}

TXoUpdateValues ReadXoUpdateValues(const std::string& Xml) {
  const std::string upper = XmlUpperUnicode(Xml);
  auto num = [&](const char* Name) {
    std::int32_t v = -1;
    return TryStrToInt32(UpdateText(Xml, upper, Name), v) ? v : -1;
  };
  auto text = [&](const char* Name) { return UpdateText(Xml, upper, Name); };
  TXoUpdateValues v;
  v.XoId = num("XOID");
  v.FotoId = num("FOTO_ID");
  v.CertId = num("CERT_ID");
  v.CertLabel = text("CERT_LABEL");
  v.DepId = num("DEP_ID");
  v.DepLabel = text("DEP_LABEL");
  v.JobId = num("JOB_ID");
  v.JobLabel = text("JOB_LABEL");
  v.StreetId = num("STREET_ID");
  v.StreetLabel = text("STREET_LABEL");
  v.SettlId = num("ID_SETTL");
  v.Settlement = text("SETTLEMENT");
  v.Name = text("NAME");
  v.Patronymic = text("PATRONYMIC");
  v.Surname = text("SURNAME");
  v.Workplace = text("WORKPLACE");
  v.CertSeries = text("CERTSERIES");
  v.CertNum = text("CERTNUM");
  v.CertDate = text("CERTDATE");
  v.TabNum = text("TABNUM");
  v.Email = text("EMAIL");
  v.Comment = text("COMMENT");
  v.BirthPlace = text("BIRTHPLACE");
  v.BirthDate = text("BIRTHDATE");
  v.Sex = num("SEX");
  v.Phones = text("PHONES");
  v.Keys = text("KEYS");
  v.SendUpdate = upper.find("<SENDUPDATE>") != std::string::npos;
  return v;
}

}  // namespace qardoa::krn
