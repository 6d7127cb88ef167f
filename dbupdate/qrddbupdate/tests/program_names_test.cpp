#include "dbupdate/qrddbupdate/program_names.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/system/qardoa_app.h"

namespace qardoa::dbup {
namespace {

constexpr std::int32_t kNumbers[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13, 14, 15,
                                     16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 77, 99, 100, 155};

TEST(ProgramNames, EveryProgramHasItsOwnNameAgreeingWithTheFramework) {
  std::set<std::string> Names;
  for (const std::int32_t N : kNumbers) {
    const std::string Name = ProgramIdToName(N);
    EXPECT_EQ(Name.find("Неизвестное"), std::string::npos) << N;
    Names.insert(Name);
    const std::string Title = HQardoAId(static_cast<std::int16_t>(N)).Title();
    if (!Title.empty()) {
      EXPECT_EQ(Name, Title) << N;
    }
  }
  EXPECT_EQ(Names.size(), std::size(kNumbers));
}

TEST(ProgramNames, OtherNumbersAreUnknown) {
  for (const std::int32_t N : {0, 23, 27, 76, 101, 154, -1, 430})
    EXPECT_EQ(ProgramIdToName(N), "Неизвестное приложение " + std::to_string(N));
}

}  // namespace
}  // namespace qardoa::dbup
