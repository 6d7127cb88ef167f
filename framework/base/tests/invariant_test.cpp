#include "framework/base/invariant.h"

#include <gtest/gtest.h>

namespace qardoa {
namespace {

TEST(Invariant, FreshValueIsInvalid) {
  TInvariant<int32_t> v;
  EXPECT_FALSE(v.Valid());
  EXPECT_EQ(v.Get(5), 5);
  EXPECT_FALSE(v.AsVariant().has_value());
  bool decorated = false;
  EXPECT_EQ(v.Get([&](const int32_t& x) { decorated = true; return x * 2; }, 9), 9);
  EXPECT_FALSE(decorated);
}

TEST(Invariant, IfThenCreateAndInvalidate) {
  EXPECT_FALSE(TInvariant<int32_t>::IfThen(false, 7).Valid());
  auto v = TInvariant<int32_t>::IfThen(true, 7);
  EXPECT_EQ(v.Get(), 7);
  EXPECT_EQ(v.Get(1), 7);
  EXPECT_EQ(v.Get([](const int32_t& x) { return x * 2; }, 0), 14);
  EXPECT_EQ(v.AsVariant(), std::optional<int32_t>(7));
  v.Invalidate();
  EXPECT_FALSE(v.Valid());
  EXPECT_EQ(v.Get(3), 3);
  EXPECT_EQ(TInvariant<std::string>::Create("s").Get(), "s");
}

TEST(Invariant, UnsetReadNamesTheType) {
  struct Case {
    std::function<void()> read;
    const char* message;
  };
  const Case cases[] = {
      {[] { TInvariant<std::string>::Invalid().Get(); }, "string"},
      {[] { TInvariant<int32_t>().Get(); }, "Integer"},
      {[] { TInvariant<int64_t>().Get(); }, "Int64"},
      {[] { TInvariant<double>().Get(); }, "Double"},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EInvariantUnintializedException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace qardoa
