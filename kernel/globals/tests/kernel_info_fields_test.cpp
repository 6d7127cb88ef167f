#include "kernel/globals/kernel_info/kernel_info_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/base/exceptions.h"

namespace qardoa::krn {
namespace {

TEST(KernelInfoFields, SetsAsIntegers) {
  const TKrninfoFields one = HKrninfoFields::FromInteger((1u << 13) + 1);
  EXPECT_EQ(one.count(), 1u);
  EXPECT_TRUE(one.test(kifBundle));
  EXPECT_EQ(HKrninfoFields::FromInteger(0xFFFFFFFFu).count(), 13u);
  TKrninfoFields fields;
  fields.set(kifC112).set(kifWardex);
  EXPECT_EQ(HKrninfoFields::ToInteger(fields), (1u << 1) | (1u << 12));
  EXPECT_EQ(HKrninfoFields::FromInteger(HKrninfoFields::ToInteger(fields)), fields);
}

TEST(KernelInfoFields, AuthinfoSmsTexts) {
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(static_cast<Status_AuthinfoSMS>(2)),
            "Status_AuthinfoSMS#2");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(static_cast<Status_AuthinfoSMS>(-128)),
            "Status_AuthinfoSMS#-128");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasNone), "");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasSendFailed), "Не удалось отправить SMS-сообщение");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasModuleNotReady),
            "Модуль отправки SMS-сообщений не готов!");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasSendError), "Ошибка при отправке SMS-сообщения");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasSent), "SMS-сообщение успешно отправлено");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasSending), "SMS-сообщение отправляется...");
  EXPECT_EQ(HStatus_AuthinfoSMS::ToString(sasAccepted), "SMS-сообщение принято для отправки");
  EXPECT_EQ(HStatus_AuthinfoSMS::Code(sasSendFailed), -7);
}

TEST(KernelInfoFields, DatedLogNames) {
  TDateTime day = 0;
  std::string name = "old";
  EXPECT_TRUE(ParseDatedLogName("20240131_mpo.log", day, name));
  EXPECT_EQ(day, EncodeDate(2024, 1, 31));
  EXPECT_EQ(name, "mpo");
  EXPECT_TRUE(ParseDatedLogName("20240131_mpoXlog.bak", day, name));
  EXPECT_EQ(name, "mpo");
  for (const char* bad : {"20241331_mpo.log", "20240131-mpo.log", "x20240131_mpo.log",
                          "20240100_mpo.log", "20240131_.log", "2024013_mpo.log"}) {
    name = "old";
    EXPECT_FALSE(ParseDatedLogName(bad, day, name)) << bad;
    EXPECT_EQ(name, "") << bad;
  }
  EXPECT_THROW(ParseDatedLogName("20240231_mpo.log", day, name), std::exception);
}

}  // namespace
}  // namespace qardoa::krn
