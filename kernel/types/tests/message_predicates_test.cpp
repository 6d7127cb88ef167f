#include "kernel/types/message_predicates.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(MessagePredicates, QueryCommandAnswers) {
  TKrnMsgHandlerRec mhr;
  mhr.IsOperatorCmdAnswer = true;
  mhr.QueryCmdCode = 48;
  EXPECT_TRUE(KrnIsQueryCmdAnswer(&mhr, 0, false));
  EXPECT_TRUE(KrnIsQueryCmdAnswer(&mhr, 48, false));
  EXPECT_FALSE(KrnIsQueryCmdAnswer(&mhr, 49, false));
  EXPECT_FALSE(KrnIsQueryCmdAnswer(nullptr, 0, true));
  mhr.EventCode = 582;
  EXPECT_TRUE(KrnIsQueryCmdAnswer(&mhr, 49, true));
  mhr.QueryCmdCode = 7;  // no operator command
  mhr.EventCode = 0;
  EXPECT_FALSE(KrnIsQueryCmdAnswer(&mhr, 0, true));
  mhr.QueryCmdCode = 61;
  mhr.IsOperatorCmdAnswer = false;
  EXPECT_FALSE(KrnIsQueryCmdAnswer(&mhr, 0, false));
}

TEST(MessagePredicates, PriorityWordToThePreviousLayout) {
  struct TCase {
    std::uint32_t Word;
    bool KeepIfOld;
    std::uint32_t Expected;
  };
  const TCase cases[] = {
      {0x11223344, true, 0x11223344},  // already in the previous layout
      {0x11223344, false, 0x00F0F000},  // no order, one channel
      {0x21000005, false, 0x00F3F251},  // order 1, 2, 3; one channel
      // order 2, 1, 3, two channels: channel 2's byte 0x14 is a wired channel of kind 7
      {0x62001405, false, 0x00F35172},
      // order 3, 2, 1, three channels: 0x85 is a modem (kind 4), 0x05 plain (kind 5)
      {0xC3850505, false, 0x00515243},
      {0x20000000, false, 0x00F3F2F1},  // order but no channel
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ConvertIntfPriority2Prev(c.Word, c.KeepIfOld), c.Expected) << std::hex << c.Word;
  }
}

TEST(MessagePredicates, ChannelDescriptors) {
  struct TCase {
    std::uint8_t Descriptor;
    std::uint8_t FlagByte;
    std::int32_t Result, Kind;
    bool Flag;
    const char* Text;
  };
  const TCase cases[] = {
      {0x85, 0x80, 1, 4, false, "Определение терминала"},
      {0x85, 0x00, 0, 4, false, "Определение терминала"},
      {0x45, 0x80, 2, 9, false, "Определение терминала"},
      {0x4B, 0x00, 0, 10, true, ""},
      {0x55, 0x00, 0, 11, false, ""},
      {0x65, 0x00, 0, 12, false, ""},
      {0x25, 0x80, 2, 8, false, ""},
      {0x15, 0x00, 0, 7, false, ""},
      {0x0B, 0x00, 0, 6, true, ""},
      {0x0C, 0x00, 0, -1, false, ""},  // no channel: kind untouched
  };
  for (const TCase& c : cases) {
    std::int32_t first = -1, kind = -1;
    std::string text;
    bool flag = false;
    EXPECT_EQ(KrnDecodeChannelDescriptor(c.Descriptor, c.FlagByte, 1, first, kind, text, flag),
              c.Result)
        << int(c.Descriptor);
    EXPECT_EQ(kind, c.Kind) << int(c.Descriptor);
    EXPECT_EQ(flag, c.Flag) << int(c.Descriptor);
    EXPECT_EQ(text, c.Text) << int(c.Descriptor);
  }
  // Both bits 4 and 5: kind 12 for the channel that came first, 13 after it.
  std::int32_t first = -1, kind = 0;
  std::string text;
  bool flag = false;
  KrnDecodeChannelDescriptor(0x73, 0, 0, first, kind, text, flag);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(kind, 12);
  first = -1;
  KrnDecodeChannelDescriptor(0x75, 0, 2, first, kind, text, flag);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(kind, 13);
}

TEST(MessagePredicates, ChannelCodeConversion) {
  EXPECT_EQ(KrnConvertChannelCode(0x01, 0), 0x21);
  EXPECT_EQ(KrnConvertChannelCode(0x31, 2), 0xA1);
  EXPECT_EQ(KrnConvertChannelCode(0x01, 5), 0);
  EXPECT_EQ(KrnConvertChannelCode(0x22, 2), 0x42);
  EXPECT_EQ(KrnConvertChannelCode(0x62, 2), 0x82);
  EXPECT_EQ(KrnConvertChannelCode(0x62, 1), 0x62);
  EXPECT_EQ(KrnConvertChannelCode(0xA2, 1), 0xC2);
  EXPECT_EQ(KrnConvertChannelCode(0x43, 9), 0x43);
  EXPECT_EQ(KrnConvertChannelCode(0x44, 0), 0);
}

TEST(MessagePredicates, HiddenEventCodes) {
  const std::vector<TKrnCodeValue> table = {{10, 1}, {20, 2}, {30, 0}, {40, 7}, {50, 4}};
  EXPECT_EQ(KrnAppKindToHiddenBit(29), 1);
  EXPECT_EQ(KrnAppKindToHiddenBit(12), 2);
  EXPECT_EQ(KrnAppKindToHiddenBit(26), 4);
  EXPECT_EQ(KrnAppKindToHiddenBit(7), 0);

  EXPECT_FALSE(KrnIsEventCodeHidden(table, 10, 4));
  EXPECT_TRUE(KrnIsEventCodeHidden(table, 20, 4));
  EXPECT_FALSE(KrnIsEventCodeHidden(table, 25, 4));  // not listed
  for (const TKrnCodeValue& entry : table) EXPECT_TRUE(KrnIsEventCodeHidden(table, entry.Code, 7));

  EXPECT_EQ(KrnGetHiddenEventCodes(table, 4), "20,30,50");
  EXPECT_EQ(KrnGetHiddenEventCodes(table, 7), "");
  const std::set<std::int32_t> filter = {30, 50, 99};
  EXPECT_EQ(KrnGetHiddenEventCodes(table, 12, &filter), "30,50");
  EXPECT_EQ(KrnGetHiddenEventCodes({}, 4), "");

  EXPECT_EQ(KrnCodesWithValue(table, 7), std::vector<std::int32_t>{40});
  EXPECT_TRUE(KrnCodesWithValue(table, 0).empty());
}

TEST(MessagePredicates, IndexOfSorted) {
  const std::array<std::int32_t, 3> sorted{1, 3, 5};
  EXPECT_EQ(KrnIndexOfSorted(sorted, 5), 2);
  EXPECT_EQ(KrnIndexOfSorted(sorted, 1), 0);
  EXPECT_EQ(KrnIndexOfSorted(sorted, 4), -1);
  EXPECT_EQ(KrnIndexOfSorted(sorted, 6), -1);
  EXPECT_EQ(KrnIndexOfSorted({}, 1), -1);
}

TEST(MessagePredicates, NotifyCallbackPassesItsValuesBack) {
  TKrnNotifyCallback callback;
  EXPECT_FALSE(callback.Invoke(0, "a", "b"));
  std::vector<std::int64_t> seen;
  std::string texts;
  callback.Init(1, 2, 0x123456789LL, 30, 40,
                [&](std::int32_t B, std::int64_t User, std::int32_t A, std::int32_t Result,
                    const std::string& T1, const std::string& T2) {
                  seen = {B, User, A, Result};
                  texts = T1 + "|" + T2;
                  return Result == 0;
                });
  EXPECT_EQ(callback.Kind, 0x200000);
  EXPECT_EQ(callback.Armed, 1);
  EXPECT_TRUE(callback.Invoke(0, "отправлено", "+7900"));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{40, 0x123456789LL, 30, 0}));
  EXPECT_EQ(texts, "отправлено|+7900");
  EXPECT_FALSE(callback.Invoke(5, "", ""));
  callback.Clear();
  EXPECT_EQ(callback.Armed, 0);
}

}  // namespace
}  // namespace qardoa::krn
