#include "kernel/globals/db_server_host.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(DbServerHost, CyrillicOrSpace) {
  struct TCase {
    const char* Text;
    bool Expected;
  };
  for (const TCase& c : {TCase{"/data/qardoa.fdb", false}, TCase{"/data/my db.fdb", true},
                         TCase{"/data/my\tdb.fdb", true}, TCase{"/data/\xD0\x91\xD0\xB0.fdb", true},
                         TCase{"\xD1\x91", true}, TCase{"\xD0\x81", true},
                         TCase{"/data/caf\xC3\xA9.fdb", false},
                         TCase{"\xD0", false}, TCase{"", false}}) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(HasCyrillicOrSpace(c.Text), c.Expected);
  }
}

TEST(DbServerHost, DottedAddresses) {
  EXPECT_TRUE(IsDottedIPv4("127.0.0.1"));
  EXPECT_TRUE(IsDottedIPv4("10.20.30.255"));
  EXPECT_FALSE(IsDottedIPv4("256.1.1.1"));
  EXPECT_FALSE(IsDottedIPv4("localhost"));
  EXPECT_FALSE(IsDottedIPv4("1.2.3"));
  EXPECT_FALSE(IsDottedIPv4(" 1.2.3.4"));
}

TEST(DbServerHost, RecordsAddressAndName) {
  SetDbServerHost("localhost");
  EXPECT_EQ(GetDbServerName(), "localhost");
  EXPECT_EQ(GetDbServerAddress(), "127.0.0.1");
  SetDbServerHost("127.0.0.1");
  EXPECT_EQ(GetDbServerAddress(), "127.0.0.1");
  EXPECT_FALSE(GetDbServerName().empty());
}

}  // namespace
}  // namespace qardoa::krn
