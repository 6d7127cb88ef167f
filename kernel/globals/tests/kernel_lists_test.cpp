#include "kernel/globals/kernel_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::krn {
namespace {

TEST(SoundsRARM, SearchMatchesKindAndCode) {
  TSoundsRARM sounds;
  sounds.Add(1, 100, 7, 8, "alarm.wav", "default.wav", true, 3);
  sounds.Add(1, 100, 9, 9, "second.wav", "", false, 1);
  sounds.Add(2, 200, 5, 6, "fire.wav", "def.wav", false, 0);
  EXPECT_EQ(sounds.Count(), 3);

  std::int32_t snd = 0, def = 0, loop = 0;
  std::string wav = "keep", defWav = "keep";
  bool checked = false;
  EXPECT_EQ(sounds.Search(1, 100, snd, def, wav, defWav, checked, loop), 0);
  EXPECT_EQ(snd, 7);
  EXPECT_EQ(def, 8);
  EXPECT_EQ(wav, "alarm.wav");
  EXPECT_EQ(defWav, "default.wav");
  EXPECT_TRUE(checked);
  EXPECT_EQ(loop, 3);

  wav = defWav = "keep";
  EXPECT_EQ(sounds.Search(1, 200, snd, def, wav, defWav, checked, loop), -1);
  EXPECT_EQ(snd, 0);
  EXPECT_EQ(def, 0);
  EXPECT_FALSE(checked);
  EXPECT_EQ(loop, -1);
  EXPECT_EQ(wav, "keep");
  EXPECT_EQ(sounds.Search(2, 200, snd, def), 2);
  EXPECT_EQ(snd, 5);
  sounds.Clear();
  EXPECT_EQ(sounds.Count(), 0);
  EXPECT_EQ(sounds.Search(2, 200, snd, def), -1);
}

TEST(VolVideoCam, ReadsAndWritesItsText) {
  TVolVideoCam cams;
  cams.Add2("5*1;abc*1;7;");
  ASSERT_EQ(cams.Count(), 2);
  EXPECT_EQ(cams.Items()[0].id, 5);
  EXPECT_TRUE(cams.Items()[0].Mute);
  EXPECT_EQ(cams.Items()[1].id, 7);
  EXPECT_FALSE(cams.Items()[1].Mute);
  EXPECT_EQ(cams.Save(), "5*1;7*0;");

  cams.Add2("5*1");
  EXPECT_EQ(cams.Count(), 0);
  EXPECT_EQ(cams.Save(), "");
  cams.Add2("-3*1;8*2;9*1;tail*1");
  EXPECT_EQ(cams.Save(), "8*0;9*1;");
}

TEST(VolVideoCam, AddSearchAndMute) {
  TVolVideoCam cams;
  cams.Add(5, true);
  cams.Add(5, false);  // already listed
  bool mute = false;
  EXPECT_EQ(cams.Search(5, mute), 0);
  EXPECT_TRUE(mute);
  EXPECT_TRUE(cams.SetMute(5, false));
  EXPECT_EQ(cams.Search(5, mute), 0);
  EXPECT_FALSE(mute);
  EXPECT_FALSE(cams.SetMute(7, true));
  EXPECT_EQ(cams.Search(7, mute), 1);
  EXPECT_TRUE(mute);
  EXPECT_EQ(cams.Search(8, mute), -1);
  cams.Add2("4*0;4*1;");
  EXPECT_EQ(cams.Search(4, mute), 1);  // the last record of an id counts
  EXPECT_TRUE(mute);
}

TEST(DomClientsAutoLoad, StartsWithItsAddressAndNoFlags) {
  const TDomClientsAutoLoad client("7001", "10.0.0.5");
  EXPECT_EQ(client.c_Port, "7001");
  EXPECT_EQ(client.c_IP, "10.0.0.5");
  EXPECT_FALSE(client.isRun || client.showAlarms || client.showHuman || client.AutoRunLocal ||
               client.isActive);
}

struct TTestDevice {
  std::int32_t id;
  std::int32_t kind;
};

TEST(DevicesList, KeepsOneEntryPerIdWithItsStatus) {
  TDevicesList<TTestDevice> list;
  TTestDevice a{11, 1}, b{22, 2}, a2{11, 3};
  list.Add(&a);
  list.Add(&b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetStatus(0).StatusID, 0);
  const TDateTime when = EncodeDate(2024, 5, 1);
  list.SetStatus(0, 4, 2, when);
  list.Add(&a2);  // same id: pointer replaced, status kept
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), &a2);
  EXPECT_EQ(list.GetStatus(0).StatusID, 4);
  EXPECT_EQ(list.GetStatus(0).TestCount, 2);
  EXPECT_EQ(list.GetStatus(0).TimeStart, when);
  EXPECT_EQ(list.GetByID(22), &b);
  EXPECT_EQ(list.GetByID(33), nullptr);
  EXPECT_EQ(list.GetIdxByID(22), 1);
  EXPECT_EQ(list.GetIdxByID(33), -1);
  EXPECT_EQ(list.Get(2), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);

  const TDeviceStatus outside = list.GetStatus(list.Count());
  EXPECT_EQ(outside.StatusID, -1);
  EXPECT_EQ(outside.TestCount, 0);
  EXPECT_GT(outside.TimeStart, when);

  list.InitStatusById(11);
  EXPECT_EQ(list.GetStatus(0).StatusID, 0);
  list.SetStatus(1, 9, 1, when);
  list.SetStatus(5, 9, 1, when);  // outside: nothing
  list.InitStatus();
  EXPECT_EQ(list.GetStatus(1).StatusID, 0);
  list.Refresh(1, &a);
  EXPECT_EQ(list.Get(1), &a);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace qardoa::krn
