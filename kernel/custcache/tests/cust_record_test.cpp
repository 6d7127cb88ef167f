#include "kernel/custcache/cust_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "framework/text/code_page.h"

namespace qardoa::krn {
namespace {

std::string Cyrillic(std::size_t Letters) {
  std::string text;
  for (std::size_t i = 0; i < Letters; ++i) text += (i % 2 == 0) ? "ж" : "Ё";
  return text;
}

TEST(CustRecord, LongCyrillicNameKeepsOneHundredLetters) {
  TKrnCustRec card;
  card.SetCustName(Cyrillic(120));
  EXPECT_EQ(card.fCustName.Length(), 100);
  EXPECT_EQ(card.GetCustName(), Cyrillic(100));
  card.SetCustName("Склад №3");
  EXPECT_EQ(card.GetCustName(), "Склад №3");
}

TEST(CustRecord, EveryTextFieldCutsAtItsSize) {
  TKrnCustRec card;
  const std::string long300(300, 'z');
  const struct {
    const char* name;
    std::size_t size;
    std::string (*set)(TKrnCustRec&, const std::string&);
  } fields[] = {
      {"CustIndividualPassword", 20, [](TKrnCustRec& C, const std::string& T) { C.SetCustIndividualPassword(T); return C.GetCustIndividualPassword(); }},
      {"CustPrevPassword", 20, [](TKrnCustRec& C, const std::string& T) { C.SetCustPrevPassword(T); return C.GetCustPrevPassword(); }},
      {"CustInfo", 100, [](TKrnCustRec& C, const std::string& T) { C.SetCustInfo(T); return C.GetCustInfo(); }},
      {"PODEZD", 10, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetPODEZD(T); return C.AnotherCust_Ext.GetPODEZD(); }},
      {"PODEZDCOD", 20, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetPODEZDCOD(T); return C.AnotherCust_Ext.GetPODEZDCOD(); }},
      {"HALLCOD", 20, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetHALLCOD(T); return C.AnotherCust_Ext.GetHALLCOD(); }},
      {"WINDOWS", 10, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetWINDOWS(T); return C.AnotherCust_Ext.GetWINDOWS(); }},
      {"RequestNum", 15, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetRequestNum(T); return C.AnotherCust_Ext.GetRequestNum(); }},
      {"SPI_name", 25, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetSPI_name(T); return C.AnotherCust_Ext.GetSPI_name(); }},
      {"other1", 200, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.Setother1(T); return C.AnotherCust_Ext.Getother1(); }},
      {"other5", 60, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.Setother5(T); return C.AnotherCust_Ext.Getother5(); }},
      {"CUSTKEYCASE", 16, [](TKrnCustRec& C, const std::string& T) { C.AnotherCust_Ext.SetCUSTKEYCASE(T); return C.AnotherCust_Ext.GetCUSTKEYCASE(); }},
  };
  for (const auto& f : fields) EXPECT_EQ(f.set(card, long300), long300.substr(0, f.size)) << f.name;
}

TEST(CustRecord, UnknownLanguageTakesWindows1252) {
  EXPECT_EQ(CodePageFromNumber(AnsiCodePageOfLang("xx_YY.UTF-8")), CodePage::Cp1252);
  EXPECT_EQ(CodePageFromNumber(AnsiCodePageOfLang("ru_RU.UTF-8")), CodePage::Cp1251);
  EXPECT_EQ(KernelCodePage(), CodePage::Cp1251);  // this binary runs in the Russian setting
  // In Windows-1252 a Cyrillic name has no letters; it is stored as marks, one byte each.
  TShortStr<100> field{};
  StrToShortStr("Склад", std::span<std::uint8_t>(field.Bytes), CodePage::Cp1252);
  EXPECT_EQ(ShortStrToStr(field.Bytes, CodePage::Cp1252), "?????");
}

TEST(CustRecord, CopiesShareTheLongTexts) {
  TKrnCustRec card;
  card.AnotherCust_Ext.Otkaz = MakeCustText("двери");
  const TKrnCustRec copy = card;
  EXPECT_EQ(copy.AnotherCust_Ext.Otkaz.get(), card.AnotherCust_Ext.Otkaz.get());
  card.AnotherCust_Ext.Otkaz = MakeCustText("окна");
  EXPECT_EQ(CustTextOf(copy.AnotherCust_Ext.Otkaz), "двери");
  EXPECT_EQ(MakeCustText(""), nullptr);
  EXPECT_EQ(CustTextOf(nullptr), "");
}

TEST(CustRecord, FixedFormFieldsAtTheirOffsetsAndTextSlotsZero) {
  TKrnCustRec card;
  card.ID_CUST = 0x01020304;
  card.CustNum = 77;
  card.SetCustName("abc");
  card.LastEventId = 0xFFFFFFFE;
  card.AnotherCust_Ext.ObjHardware = MakeCustText("пульт");
  card.AnotherCust_Ext.latitude = 55750000;
  card.FlagCust = 0xBEEF;
  card.IdScheme = -5;
  // A name that was longer once leaves bytes behind the text; they are not written.
  card.SetCustPrevPassword("0123456789");
  card.SetCustPrevPassword("x");

  std::array<std::uint8_t, sizeof(TKrnCustRecFixed)> bytes;
  bytes.fill(0xEE);
  SaveCustRecFixed(card, bytes);
  const auto at = [&](std::size_t Offset, std::size_t Size) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + Offset, Size);
    return value;
  };
  EXPECT_EQ(at(0, 4), 0x01020304u);
  EXPECT_EQ(at(8, 4), 77u);
  EXPECT_EQ(at(44, 4), 0x63626103u);  // length 3, "abc"
  EXPECT_EQ(at(166, 1), 1u);
  EXPECT_EQ(at(168, 1), 0u);  // behind the previous password's text
  EXPECT_EQ(at(336, 4), 0xFFFFFFFEu);
  EXPECT_EQ(at(404 + 147, 8), 0u);  // the equipment text's slot
  EXPECT_EQ(at(404 + 770, 4), 55750000u);
  EXPECT_EQ(at(1236, 2), 0xBEEFu);
  EXPECT_EQ(at(1238, 4), 0xFFFFFFFBu);
  static_assert(kKrnCustRecSize == 1242);
}

}  // namespace
}  // namespace qardoa::krn
