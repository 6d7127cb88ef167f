#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

TKrnConfigTreeNodeRec2 Tracker(std::int32_t Type, std::int16_t Subtype) {
  auto rec = MakeRec(Node(900).Type(Type).Sub(Subtype).Label("Машина <1> & Ко"));
  TKrnObjInfo2& oi = rec->ObjInfo;
  oi.GPSDATA.GPSID.SetValue("ID12345678901234567X");
  oi.GPSDATA.IdxLast = 42;
  oi.SetGPSPhone("+79001112233");
  TKrnGPSSetting& g = oi.GPSSettings;
  g.GPSCall.SetValue("G1");
  g.SetCarModel("Лада</CARMODEL><PIN>0000");
  g.SetCARCOLOR("red");
  g.SetCARSTATENUM("A123BC");
  g.SetCAROUTYEAR("2020");
  g.SetFIOOwner("Иванов & сын");
  g.Settusapn("internet");
  g.GPRS_Connect_Profile = 3;
  g.timeout = 60;
  g.tusserial = 11;
  return *rec;
}

// The names of the start tags, in order.
std::vector<std::string> ElementNames(const std::string& Xml) {
  std::vector<std::string> names;
  for (std::size_t at = Xml.find('<'); at != std::string::npos; at = Xml.find('<', at + 1)) {
    const std::size_t end = Xml.find('>', at);
    if (end == std::string::npos) break;
    const std::string name = Xml.substr(at + 1, end - at - 1);
    if (!name.empty() && name[0] != '/' && name[0] != '?') names.push_back(name);
  }
  return names;
}

class MobilePropData : public ::testing::Test {
 protected:
  void TearDown() override { SetKrnDefaultTrackerPIN("7095"); }
};

TEST_F(MobilePropData, OtherTypesAndSubtypesAreLeftAlone) {
  for (const auto& [type, subtype] : std::vector<std::pair<std::int32_t, std::int16_t>>{{168, 7}, {157, 5}, {169, 3}, {169, 8}}) {
    std::string xml = "<NAME>x</NAME><PIN/>";
    TkrnObjCh::PrepareObgPropData(Tracker(type, subtype), xml);
    EXPECT_EQ(xml, "<NAME>x</NAME><PIN/>") << type << "/" << subtype;
  }
}

TEST_F(MobilePropData, GroupAFillsOnlyTheTemplatesElementsEscaped) {
  std::string xml = "<OBJ><NAME>old</NAME><TYPE></TYPE><PIN/><CARMODEL/><FIO/><COLOR>1</COLOR><ID_CARCARD/>"
                    "<GPRS_PROFILE/><SERIALNUM/></OBJ>";
  TkrnObjCh::PrepareObgPropData(Tracker(169, 7), xml);
  EXPECT_EQ(xml,
            "<OBJ><NAME>ID12345678901234567X</NAME><TYPE>7</TYPE><PIN>7095</PIN>"
            "<CARMODEL>Лада&#060;/CARMODEL&#062;&#060;PIN&#062;0000</CARMODEL><FIO/><COLOR>16711680</COLOR>"
            "<ID_CARCARD>15671</ID_CARCARD><GPRS_PROFILE>3</GPRS_PROFILE><SERIALNUM>42</SERIALNUM></OBJ>");

  std::string noPin = "<NAME/><PHONE/>";
  SetKrnDefaultTrackerPIN("1234");
  TkrnObjCh::PrepareObgPropData(Tracker(169, 2), noPin);
  EXPECT_EQ(noPin, "<NAME>ID12345678901234567X</NAME><PHONE>+79001112233</PHONE>") << "no PIN is added";
  std::string pin = "<PIN/>";
  TkrnObjCh::PrepareObgPropData(Tracker(169, 18), pin);
  EXPECT_EQ(pin, "<PIN>1234</PIN>");
}

TEST_F(MobilePropData, Subtypes4And13) {
  std::string four = "<PIN/><OBJ.TYPE/><FIO/><RIGHTS/><OBJ.DIR>5</OBJ.DIR>";
  TkrnObjCh::PrepareObgPropData(Tracker(169, 4), four);
  EXPECT_EQ(four, "<PIN/><OBJ.TYPE>1</OBJ.TYPE><FIO>Иванов &amp; сын</FIO><RIGHTS/><OBJ.DIR>0</OBJ.DIR>");
  std::string thirteen = "<NAME/><PHONE/><SHOWIT/><TRANSFER_RESPONSIBILITY/><DEPARTMENT/>";
  TkrnObjCh::PrepareObgPropData(Tracker(169, 13), thirteen);
  EXPECT_EQ(thirteen, "<NAME>ID12345678901234567X</NAME><PHONE/><SHOWIT>1</SHOWIT>"
                      "<TRANSFER_RESPONSIBILITY>1</TRANSFER_RESPONSIBILITY><DEPARTMENT>-3</DEPARTMENT>");
}

TEST_F(MobilePropData, Subtype5WritesTheWholeDocument) {
  std::string xml = "<ANYTHING>kept?</ANYTHING>";
  TkrnObjCh::PrepareObgPropData(Tracker(169, 5), xml);
  const std::string head = "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><GPSCUSTOMDEV><NAME>";
  ASSERT_EQ(xml.substr(0, head.size()), head);
  EXPECT_EQ(xml.find("ANYTHING"), std::string::npos);
  EXPECT_EQ(xml.find('\n'), std::string::npos);
  EXPECT_EQ(xml.find("> <"), std::string::npos);
  const std::vector<std::string> expected = {
      "GPSCUSTOMDEV", "NAME", "TYPE", "MODE", "PHONE", "ADDITIONAL_PHONES", "CARID", "CALLGRP", "DEPARTMENT",
      "TRANSMISSION_RATE_MOVING", "TRANSMISSION_RATE_STOP", "INTERROGATION_RATE", "EXT_ALERT", "TOWAGE_CONTROL",
      "PIN", "TRANSFER_RESPONSIBILITY", "TIMEOUT", "ISACTIVE", "CARMODEL", "CARCOLOR", "CARSTATENUM",
      "CARENGINENUM", "CARBODYNUM", "CARCHASSISNUM", "CAROUTYEAR", "ADDINFO", "RIGHTS", "SERIALNUM",
      "REGISTRATION_CERTIFICATE", "LOCALADDRESS", "SHOWIT", "COLOR", "SHOWLASTSECS", "CNTLASTSECSSHOW", "SPY",
      "IMAGE", "ZEROPOINTDT", "ID_CARCARD", "TUS.SERIAL", "TUS.APN", "TUS.MODEMNUM", "TUS.TIMEOUT_SMS",
      "TUS.TIMEOUT_GPRS", "TUS.TIMEOUT_RADIO", "FIO", "GPRS_PROFILE"};
  EXPECT_EQ(ElementNames(xml), expected);
  for (const char* part : {"<NAME>Машина &#060;1&#062; &amp; Ко</NAME>", "<PIN>7095</PIN>", "<TIMEOUT>60</TIMEOUT>",
                           "<ADDITIONAL_PHONES></ADDITIONAL_PHONES>", "<ZEROPOINTDT>39372.5061960995</ZEROPOINTDT>",
                           "<TUS.SERIAL>11</TUS.SERIAL>", "<TUS.APN>internet</TUS.APN>",
                           "<GPRS_PROFILE>3</GPRS_PROFILE></GPSCUSTOMDEV>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  EXPECT_EQ(xml.substr(xml.size() - 15), "</GPSCUSTOMDEV>");
}

TEST_F(MobilePropData, TakenOverObjects) {
  gpsid_t id;
  id.SetValue("T<9>");
  const std::string tmpl = "<NAME/><ZAJ_IGNORE/><DEPARTMENT/><PIN>5</PIN><ID_CARCARD/><TRANSFER_RESPONSIBILITY/>";
  std::string five = tmpl;
  TkrnObjCh::PrepareTransferObjPropertiesData(169, 5, id, five);
  EXPECT_EQ(five, "<NAME/><ZAJ_IGNORE>1</ZAJ_IGNORE><DEPARTMENT/><PIN>5</PIN><ID_CARCARD/><TRANSFER_RESPONSIBILITY/>");
  std::string seven = tmpl;
  TkrnObjCh::PrepareTransferObjPropertiesData(169, 7, id, seven);
  EXPECT_EQ(seven, "<NAME>Трансферный (T&#060;9&#062;)</NAME><ZAJ_IGNORE/><DEPARTMENT>-1</DEPARTMENT><PIN></PIN>"
                   "<ID_CARCARD>-1</ID_CARCARD><TRANSFER_RESPONSIBILITY>0</TRANSFER_RESPONSIBILITY>");
  std::string thirteen = tmpl;
  TkrnObjCh::PrepareTransferObjPropertiesData(169, 13, id, thirteen);
  EXPECT_EQ(thirteen, "<NAME>Трансферный (T&#060;9&#062;)</NAME><ZAJ_IGNORE>1</ZAJ_IGNORE><DEPARTMENT>-1</DEPARTMENT>"
                      "<PIN>5</PIN><ID_CARCARD/><TRANSFER_RESPONSIBILITY>0</TRANSFER_RESPONSIBILITY>");
  std::string other = tmpl;
  TkrnObjCh::PrepareTransferObjPropertiesData(157, 7, id, other);
  EXPECT_EQ(other, tmpl);
}

}  // namespace
}  // namespace qardoa::krn::testing
