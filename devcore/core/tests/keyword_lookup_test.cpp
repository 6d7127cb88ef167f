#include <gtest/gtest.h>

#include "devcore/core/keyword_lookup.h"

namespace qardoa::devcore {
namespace {

TEST(Findw, PrefixesExactWordsAndAmbiguity) {
  const findw_entry table[] = {{1, "START"}, {2, "STOP"}, {3, "STATUS"}, {0, nullptr}};
  struct sample {
    const char* word;
    int32_t value;
  };
  for (const sample s : {sample{"st", -2}, {"sto", 2}, {"Stop", 2}, {"x", -1}, {"", -2},
                         {"stopped", -1}, {"STATUS", 3}, {"star", 1}}) {
    EXPECT_EQ(findw(table, s.word), s.value) << '"' << s.word << '"';
  }
}

TEST(Findw, SynonymsOfOneValueAreNotAmbiguous) {
  const findw_entry table[] = {{7, "QUIT"}, {7, "QUEUE"}, {8, "READ"}, {0, nullptr}};
  EXPECT_EQ(findw(table, "qu"), 7);
}

TEST(Findw, ExactMatchDoesNotBeatAnEarlierPrefixOfAnotherValue) {
  const findw_entry stopall_first[] = {{1, "STOPALL"}, {2, "STOP"}, {0, nullptr}};
  const findw_entry stop_first[] = {{2, "STOP"}, {1, "STOPALL"}, {0, nullptr}};
  EXPECT_EQ(findw(stopall_first, "stop"), -2);
  EXPECT_EQ(findw(stop_first, "stop"), 2);
}

}  // namespace
}  // namespace qardoa::devcore
