// The kernel's own loader of the journal library bound to the real qrdaux.so.
#include <gtest/gtest.h>

#include <string>

#include "framework/kernelsvc/qrdaux.h"
#include "framework/testing/test_paths.h"
#include "framework/text/code_page.h"

namespace qardoa {
namespace {

TEST(QrdauxKernelBindingTest, TheKernelsLoaderBuildsAndChecksJournals) {
  TQrdaux aux;
  ASSERT_TRUE(aux.Load(nullptr, qardoa::test::BuildPath(QARDOA_QRDAUX_LIBRARY)));
  EXPECT_EQ(aux.GetVersion(), 0x01000001);
  // The device's log, in its code page.
  const std::string records =
      EncodeText("(1) Вскрытие корпуса\n(2) Восстановление\n", CodePage::Cp866);
  void* block = nullptr;
  std::uint32_t size = 0;
  ASSERT_TRUE(aux.ElogPrepare("Прибор 17\r\nОбъект: склад", records.data(),
                              static_cast<std::uint32_t>(records.size()), block, size, 8));
  ASSERT_NE(block, nullptr);
  const std::string journal(static_cast<const char*>(block) + 8, size - 8);
  EXPECT_NE(journal.find("\nПрибор 17\nОбъект: склад\n"), std::string::npos);
  EXPECT_NE(journal.find("\nВосстановление\nВскрытие корпуса\n"), std::string::npos);
  EXPECT_TRUE(aux.ElogValidate(static_cast<const char*>(block) + 8, size - 8));
  EXPECT_FALSE(aux.ElogValidate(block, size));
  aux.FreePtr(block);
  EXPECT_TRUE(aux.Unload(nullptr));
}

}  // namespace
}  // namespace qardoa
