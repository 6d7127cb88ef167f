#include "kernel/types/shared_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(SharedTypes, Tactics) {
  EXPECT_EQ(TTypeTacticsHelper::toString(1), "Взять сразу");
  EXPECT_EQ(TTypeTacticsHelper::toString(6), "Взять с задержкой (прибор)");
  for (const std::int32_t value : {0, 4, 7, 255, -1}) EXPECT_EQ(TTypeTacticsHelper::toString(value), "");
}

TEST(SharedTypes, FloatingRangeMarkers) {
  using H = TFreeDiapTypeHelper;
  EXPECT_TRUE(H::IsFreeDiap(-999));
  EXPECT_TRUE(H::IsFreeDiap(-666));
  EXPECT_FALSE(H::IsFreeDiap(666));
  EXPECT_EQ(H::ToInt(-999), -999);
  EXPECT_EQ(H::ToInt(-666), -666);
  EXPECT_EQ(H::ToInt(5), -1);
  EXPECT_EQ(H::toString(-999), "Плавающий диапазон (приборы)");
  EXPECT_EQ(H::toString(-666), "Плавающий диапазон");
  EXPECT_EQ(H::toString(0), "");
  EXPECT_TRUE(H::IsDiapRT(-666));
  EXPECT_FALSE(H::IsDiapRT(-999));
  EXPECT_TRUE(H::IsTypeInclude(-999, 157));
  EXPECT_FALSE(H::IsTypeInclude(-999, 162));
  EXPECT_TRUE(H::IsTypeInclude(-666, 162));
  EXPECT_TRUE(H::IsTypeInclude(-666, 182));
  EXPECT_FALSE(H::IsTypeInclude(-666, 157));
  EXPECT_FALSE(H::IsTypeInclude(-1, 157));
  // A 16-bit marker that wrapped in a wider field is no marker.
  EXPECT_FALSE(H::IsFreeDiap(65536 - 999));
}

TEST(SharedTypes, PanelFamilies) {
  struct TCase {
    std::int32_t ObjType, Subtype;
    TVekrasVersion Family;
  };
  const std::vector<TCase> cases = {
      {157, 607, vkVer1},     {157, 608, vkVer1},    {157, 618, vkVer01Mx}, {157, 625, vkVer01Mx},
      {157, 603, vkVer2},     {157, 606, vkVer2},    {157, 614, vkVer02_4}, {157, 609, vkVer3},
      {157, 621, vkVer3V2},   {157, 611, vkVer4},    {157, 624, vkVer4},    {157, 612, vkVer5},
      {157, 623, vkVer5},     {157, 605, vkDesigner}, {157, 602, vkOldVer}, {157, 620, vkGsmKTS},
      {157, 604, vkUnknown},  {157, 601, vkUnknown}, {157, 626, vkUnknown}, {156, 607, vkUnknown},
      {-157, 607, vkUnknown},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TVekrasVersionHelper::GetFamily(c.ObjType, c.Subtype), c.Family) << c.Subtype;
  EXPECT_EQ(vkOldVer, 10);
  EXPECT_EQ(vkGsmKTS, 12);
}

TEST(SharedTypes, ExecutorCopyIsDeep) {
  std::vector<TExecOnline> source = {{7, {{1, 3}, {2, 4}}}, {8, {}}};
  std::vector<TExecOnline> dest = {{99, {{9, 9}}}, {98, {}}, {97, {}}};
  TExecOnlineArrHelper::Copy(source, dest);
  ASSERT_EQ(dest.size(), 2u);
  EXPECT_EQ(dest[0].idExec, 7);
  ASSERT_EQ(dest[0].users.size(), 2u);
  EXPECT_EQ(dest[0].users[1].mask, 4);
  EXPECT_TRUE(dest[1].users.empty());
  source[0].users[0].mask = 100;
  EXPECT_EQ(dest[0].users[0].mask, 3);
  TExecOnlineArrHelper::Copy(dest, dest);
  EXPECT_EQ(dest.size(), 2u);
}

TEST(SharedTypes, UserInfoTextsAreShortStringsOfTheKernelCodePage) {
  TQardoUserInfo info;
  info.SetFio("Иванов Иван");
  info.SetLogin("ivanov");
  EXPECT_EQ(info.GetFio(), "Иванов Иван");
  EXPECT_EQ(info.GetLogin(), "ivanov");
  EXPECT_EQ(info.ffio.Bytes[0], 11);  // one byte per Cyrillic letter
  EXPECT_EQ(info.ffio.Bytes[1], 0xC8);

  info.SetFio(std::string(200, 'x'));
  EXPECT_EQ(info.GetFio(), std::string(105, 'x'));
  info.SetLogin(std::string(61, 'y'));
  EXPECT_EQ(info.GetLogin(), std::string(60, 'y'));
  EXPECT_EQ(info.GetFio(), std::string(105, 'x'));

  gpsid_t id;
  id.SetValue("356307042441013-ABCDEFGH");
  EXPECT_EQ(id.GetValue(), "356307042441013-ABCD");
  EXPECT_EQ(sizeof(TQardoUserInfoWithId), 172u);
}

}  // namespace
}  // namespace qardoa::krn
