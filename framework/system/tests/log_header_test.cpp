#include "framework/system/log_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "framework/base/root_services.h"
#include "framework/system/qardoa_app.h"
#include "framework/testing/test_files.h"

namespace qardoa {
namespace {

using test::ReadFile;

TEST(LogHeaderTest, SixLinesOnEveryOpenAfterTheSeparatorWhenReopened) {
  char tmpl[] = "/tmp/qrd-header-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  QardoApp::SetIdentity(19, "Сервер архивов и отчетов", "");
  QardoApp::SetModeText("console");
  TLogger::SetHeader(WriteLogHeader);
  const std::string header = "/* \n * " + QardoApp::Info(true) + "\n * " + QardoApp::Session() +
                             "\n * " + QardoApp::Environment() + "\n * " +
                             DateTimeToStrOrEmpty("-", QardoApp::LoadTime()) + "\n */\n";
  const TDateTime day = EncodeDateTime(2026, 3, 5, 10, 0, 0, 0);
  {
    TLogger log("app", dir);
    log.SetClock([day] { return day; });
    log.Write("one");
  }
  {
    TLogger log("app", dir);
    log.SetClock([day] { return day; });
    log.Write("two");
  }
  EXPECT_EQ(ReadFile(dir + "/app_20260305.log"),
            "\xEF\xBB\xBF" + header + "10:00:00.000 one\n" + "\n" + std::string(80, '=') + "\n" +
                header + "10:00:00.000 two\n");
  TLogger::SetHeader(nullptr);
  QardoApp::SetModeText("");
  QardoApp::SetIdentity(0, "", "");
  DeleteTree(dir, true);
}

}  // namespace
}  // namespace qardoa
