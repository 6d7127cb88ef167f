// The update tests' own fixes, appended behind the registry's keys.
#include "dbupdate/qrddbupdate/tests/test_fix_keys.h"

namespace qardoa::dbup {

namespace test {

std::int32_t& RowsToWalk() {
  static std::int32_t Rows = 0;
  return Rows;
}

std::int32_t& WritesDone() {
  static std::int32_t Count = 0;
  return Count;
}

}  // namespace test

namespace {

// Adds one row to T_FIX_TARGET per run.
class TTestWritingFix : public TAbstractProduct {
 public:
  using TAbstractProduct::TAbstractProduct;
  std::string ClassName() const override { return "TTestWritingFix"; }
  bool initContainerHw() override { return true; }
  std::string getDescription() const override { return "тестовой таблицы"; }
  std::int32_t getVerApp() const override { return 90000001; }
  bool execChanges(std::int32_t) override {
    cntChange = 0;
    fIn.Writer.Execute("insert into T_FIX_TARGET (I) values (?)", {++test::WritesDone()});
    ++cntChange;
    return true;
  }
};

class TTestInitFails : public TTestWritingFix {
 public:
  using TTestWritingFix::TTestWritingFix;
  std::string ClassName() const override { return "TTestInitFails"; }
  bool initContainerHw() override { return false; }
  std::int32_t getVerApp() const override { return 90000002; }
};

// Walks test::RowsToWalk() rows, reporting progress after each.
class TTestWalkingFix : public TTestWritingFix {
 public:
  using TTestWritingFix::TTestWritingFix;
  std::string ClassName() const override { return "TTestWalkingFix"; }
  std::int32_t getVerApp() const override { return 90000003; }
  bool execChanges(std::int32_t aCurPercent) override {
    setProgressStep(test::RowsToWalk());
    for (std::int32_t Row = 1; Row <= test::RowsToWalk(); ++Row) UpdateSplash(Row, aCurPercent);
    return true;
  }
};

template <class Fix>
std::unique_ptr<TAbstractProduct> Make(const TFixInputs& Inputs) {
  return std::make_unique<Fix>(Inputs);
}

constexpr TFixKey TestKeys[] = {
    {"TEST_WRITES", &Make<TTestWritingFix>},
    {"TEST_INIT_FAILS", &Make<TTestInitFails>},
    {"TEST_WALKS", &Make<TTestWalkingFix>},
};

}  // namespace

std::span<const TFixKey> AdditionalFixKeys() noexcept { return TestKeys; }

}  // namespace qardoa::dbup
