#include "kernel/feeds/key_holder_document.h"

#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/feeds/key_holder_values.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kHolderOwnerType = 2;
constexpr std::int32_t kHolderAddressType = 1;
// A photo message shorter than this carries no picture.
constexpr std::size_t kPhotoMessageMin = 11;

const char* const kKeyColumns =
    "select ID_KEY,XO_KEY,IS_EMERGENCY_KEY,FLAG,READERTYPE,ID_LEVEL,DELIVERY_DATE,VALIDITY_START,VALIDITY_END,"
    "ISACTIVE,PASS_TYPE,ANTIPASSBACK from xo_keys where ";

std::span<const std::uint8_t> XoBytes(const std::string& Text) {
  return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// The personal elements of the XO row, name to certificate agency to e-mail.
std::string PersonalElements(const TKrnQuery& q) {
  std::string xml;
  xml += XoElement("name", XoEscapedText(q, "NAME"));
  xml += XoElement("patronymic", XoEscapedText(q, "PATRONYMIC"));
  xml += XoElement("surname", XoEscapedText(q, "SURNAME"));
  xml += XoElement("workplace", XoEscapedText(q, "WORKPLACE"));
  xml += XoElement("certificateseries", XoEscapedText(q, "CERTIFICATESERIES"));
  xml += XoElement("certificatenum", XoEscapedText(q, "CERTIFICATENUM"));
  xml += XoElement("certificatestart", XoDateTimeText(q, "CERTIFICATESTART"));
  xml += XoElement("certificateagency", XoIntText(q, "CERTIFICATEAGENCY"));
  xml += XoElement("foto_id", XoIntText(q, "FOTO_ID"));
  xml += XoElement("comment", XoEscapedText(q, "COMMENT"));
  xml += XoElement("gender", XoIntText(q, "GENDER"));
  xml += XoElement("birthdate", XoDateTimeText(q, "BIRTHDATE"));
  xml += XoElement("birthplace", XoEscapedText(q, "BIRTHPLACE"));
  xml += XoElement("department", XoIntText(q, "DEPARTMENT"));
  xml += XoElement("job", XoIntText(q, "JOB"));
  xml += XoElement("groupid", XoIntText(q, "GROUPID"));
  xml += XoElement("tabnum", XoEscapedText(q, "TABNUM"));
  xml += XoElement("email", XoEscapedText(q, "EMAIL"));
  return xml;
}

std::string AddressElement(TDM_44& DM, std::int32_t id) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q, Format("select ADDRESS_STR from ADDRESSBYOWNER(%d,%d,%d)", id, kHolderOwnerType,
                          kHolderAddressType),
                true, false);
  const std::string stradr = q.Eof() ? std::string() : XoRawText(q, "ADDRESS_STR");
  DM.Exec_Query(q,
                Format("select first(1) a.id_address, a.id_street, a.house_num, a.building, a.korpus, "
                       "a.blok_section, a.flat_num, a.Id_Settl  from addresses a where (id_owner=%d and "
                       "owner_type=%d and address_type=%d) order by ID_ADDRESS desc",
                       id, kHolderOwnerType, kHolderAddressType),
                true, false);
  std::string xml = "<address>";
  if (!q.Eof() && FeedInt(q, "ID_ADDRESS") > 0) {
    xml += XoElement("stradr", stradr);
    xml += XoElement("id_addrr", XoIntText(q, "ID_ADDRESS"));
    xml += XoElement("str_id", XoIntText(q, "ID_STREET"));
    xml += XoElement("housenum", XoEscapedText(q, "HOUSE_NUM"));
    xml += XoElement("building", XoEscapedText(q, "BUILDING"));
    xml += XoElement("korpus", XoEscapedText(q, "KORPUS"));
    xml += XoElement("blok", XoEscapedText(q, "BLOK_SECTION"));
    xml += XoElement("flat", XoEscapedText(q, "FLAT_NUM"));
    xml += XoElement("id_settl", XoEscapedText(q, "ID_SETTL"));
  }
  return xml + "</address>";
}

std::string PhonesElement(TDM_44& DM, std::int32_t id) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q,
                Format("select ID_PHONE, PHONE_TYPE, PHONE, COMMENT from PHONES where ID_OWNER = %d and "
                       "OWNER_TYPE=%d",
                       id, kHolderOwnerType),
                true, false);
  std::string xml = "<phones>";
  for (; !q.Eof(); q.Next()) {
    xml += "<phone>" + XoElement("id_phone", XoIntText(q, "ID_PHONE")) + XoElement("type", XoIntText(q, "PHONE_TYPE")) +
           XoElement("num", XoEscapedText(q, "PHONE")) + XoElement("comment", XoEscapedText(q, "COMMENT")) +
           "</phone>";
  }
  return xml + "</phones>";
}

std::string KeysElement(TDM_44& DM, std::int32_t id) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q, std::string(kKeyColumns) + "ID_XO=" + std::to_string(id), true, false);
  std::string xml = "<keys>";
  for (; !q.Eof(); q.Next()) {
    xml += "<key>";
    xml += XoElement("id_key", XoIntText(q, "ID_KEY"));
    xml += XoElement("xo_key", XoKeyCodeText(q, "XO_KEY"));
    xml += XoElement("is_emergency_key", XoIntText(q, "IS_EMERGENCY_KEY"));
    xml += XoElement("flag", XoIntText(q, "FLAG"));
    xml += XoElement("readertype", XoIntText(q, "READERTYPE"));
    xml += XoElement("id_level", XoIntText(q, "ID_LEVEL"));
    xml += XoElement("delivery_date", XoDateTimeText(q, "DELIVERY_DATE"));
    xml += XoElement("validity_start", XoDateTimeText(q, "VALIDITY_START"));
    xml += XoElement("validity_end", XoDateTimeText(q, "VALIDITY_END"));
    xml += XoElement("isactive", XoIntText(q, "ISACTIVE"));
    xml += XoElement("pass_type", XoIntText(q, "PASS_TYPE"));
    xml += XoElement("antipassback", XoIntText(q, "ANTIPASSBACK"));
    xml += "</key>";
  }
  return xml + "</keys>";
}

// Empty for a holder without cars.
std::string CarsElement(TDM_44& DM, std::int32_t id) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q,
                Format("select cax.id_carcard as Id_Car,        (select label from labels where id = c.id_color) as "
                       "color,        (select label from labels where id = c.id_model) as model,        c.state_num "
                       "from car_and_xo cax, cars c where cax.id_carcard = c.id_car and cax.id_xo = %d ",
                       id),
                true, false);
  if (q.Eof()) return {};
  std::string xml = "<cars>";
  for (; !q.Eof(); q.Next()) {
    xml += "<Car>" + XoElement("Id_Car", XoEscapedText(q, "ID_CAR")) + XoElement("Color", XoEscapedText(q, "COLOR")) +
           XoElement("Model", XoEscapedText(q, "MODEL")) + XoElement("StateNum", XoEscapedText(q, "STATE_NUM")) +
           "</Car>";
  }
  return xml + "</cars>";
}

std::string CustsElement(TDM_44& DM, std::int32_t id) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q,
                "select anothercust.CUSTNUM,anothercust.CUSTNAME,anothercust.ID_CUST from anothercust where "
                "anothercust.id_cust in (select anothercust_xo.id_cust from anothercust_xo where anothercust_xo.id_xo = " +
                    std::to_string(id) + ")",
                true, false);
  TkrnCustsCh* custs = kcusts.load();
  std::string xml = "<Custs>";
  for (; !q.Eof(); q.Next()) {
    const std::string num = custs != nullptr ? custs->Get_CustNumStrById(FeedInt(q, "ID_CUST")) : std::string();
    xml += "<Cust>" + XoElement("CustNum", num) + XoElement("CustName", XoRawText(q, "CUSTNAME")) + "</Cust>";
  }
  return xml + "</Custs>";
}

// The 32-bit photo id, then the picture's bytes.
std::string PhotoMessage(TDM_44& DM, std::int32_t PhotoId) {
  TKrnQuery& q = DM.xROQuery2;
  DM.Exec_Query(q, "select photo from xo_photos where ID_photo=" + std::to_string(PhotoId), true, false);
  std::string buffer(4, '\0');
  const auto id = static_cast<std::uint32_t>(PhotoId);
  for (int i = 0; i < 4; ++i) buffer[static_cast<std::size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFF);
  if (!q.Eof()) {
    const TFbField photo = q.FieldByName("PHOTO");
    if (!photo.IsNull()) buffer += photo.AsBytes();
  }
  return buffer;
}

}  // namespace

bool xGetXOs(TDM_44& DM, std::uint64_t Link) {
  try {
    TkrnPersonsCache* persons = kpersons.load();
    if (persons == nullptr) return false;
    TKrnMemoryStream ms;
    persons->SaveAllPersons2MS(ms);
    const auto env = FeedEnvironment();
    if (!ms.Bytes.empty() && env->Sender.Exists())
      env->Sender.PushMSData(ms.Bytes, kXOsListCode, Link, "<XOsEnd/>");
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xGetXOs"), E.what());
  }
  return false;
}

bool xGetXO(TDM_44& DM, std::uint64_t Link, std::int32_t id) {
  std::string xml = "<xo><id_xo>" + std::to_string(id) + "</id_xo>";
  if (!DM.StartTransaction(DM.xROQuery2)) return false;
  const auto env = FeedEnvironment();
  try {
    TKrnQuery& q = DM.xROQuery2;
    DM.Exec_Query(q,
                  "select ID_XO,NAME,PATRONYMIC,SURNAME,WORKPLACE,certificateseries,certificatenum,certificatestart, "
                  "CERTIFICATEAGENCY,FOTO_ID,COMMENT,gender,BIRTHDATE,department,job,GROUPID,TABNUM,EMAIL, BIRTHPLACE "
                  "from xo where id_xo = " +
                      std::to_string(id),
                  true, false);
    if (!q.Eof() && FeedInt(q, "ID_XO") > 0) {
      const std::int32_t photoId = FeedInt(q, "FOTO_ID");
      xml += PersonalElements(q);
      xml += AddressElement(DM, id);
      xml += PhonesElement(DM, id);
      xml += KeysElement(DM, id);
      xml += CarsElement(DM, id);
      xml += CustsElement(DM, id);
      const std::string photo = PhotoMessage(DM, photoId);
      if (photo.size() >= kPhotoMessageMin) env->Sender.SendBufferDataToClientByLink2(XoBytes(photo), kXOPhotoCode, Link);
    }
    xml += "</xo>";
    env->Sender.SendXmlDataToClientByLink(Link, xml);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xGetXO"), E.what());
    env->Sender.SendXmlDataToClientByLink(Link, "<xo_error>" + XMLEscapeAngles(E.what()) + "</xo_error>");
  }
  DM.CommitTransaction(DM.xROQuery2);
  return false;
}

void xGetKey(TDM_44& DM, std::int32_t id, TKrnPersonKey& tKey) {
  if (!DM.StartTransaction(DM.xROQuery2)) return;
  try {
    TKrnQuery& q = DM.xROQuery2;
    DM.Exec_Query(q, std::string(kKeyColumns) + "ID_KEY=" + std::to_string(id), true, false);
    if (!q.Eof()) {
      tKey.Id_Key = id;
      tKey.PIN = FeedInt64(q, "XO_KEY");
      tKey.IsEmergencyKey = static_cast<std::int16_t>(FeedInt(q, "IS_EMERGENCY_KEY"));
      tKey.Reader_type = static_cast<std::int16_t>(FeedInt(q, "READERTYPE"));
      tKey.id_level = FeedInt(q, "ID_LEVEL");
      tKey.DeliveryDT = FeedDateTime(q, "DELIVERY_DATE");
      tKey.ValidStartDT = FeedDateTime(q, "VALIDITY_START");
      tKey.ValidStopDT = FeedDateTime(q, "VALIDITY_END");
      tKey.isActive = FeedInt(q, "ISACTIVE") != 0;
      tKey.Pass_type = FeedInt(q, "PASS_TYPE");
      tKey.APB = FeedInt(q, "ANTIPASSBACK") != 0;
    }
  } catch (...) {
    DM.CommitTransaction(DM.xROQuery2);
    throw;
  }
  DM.CommitTransaction(DM.xROQuery2);
}

}  // namespace qardoa::krn
