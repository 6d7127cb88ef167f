#include "kernel/custcache/identificator.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(Identificator, KeyAndPinForms) {
  const struct {
    const char* text;
    bool key, pin;
  } cases[] = {
      {" 0a1F ", true, false},
      {"", true, true},
      {"   ", true, true},
      {"\t0123456789\r\n", true, true},
      {"ABCDEFabcdef", true, false},
      {"0A 1", false, false},
      {"G1", false, false},
      {"Б", false, false},
      {"12a", true, false},
      {"-1", false, false},
      {"00112233445566778899AABBCCDDEEFF00112233", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TIdentificator::keyIsValid(c.text), c.key) << '"' << c.text << '"';
    EXPECT_EQ(TIdentificator::pinIsValid(c.text), c.pin) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace qardoa::krn
