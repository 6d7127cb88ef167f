// Support of the data module tests: a database made once per test binary from the schema's
// creation script and copied for each test, the log folder of the binary, the kernel's
// database settings pointed at the copy, and the shared definition removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "framework/base/date_time.h"
#include "framework/database/firebird_client.h"
#include "framework/database/sql_script_splitter.h"
#include "framework/database/tests/firebird_test_db.h"
#include "framework/testing/test_files.h"
#include "framework/testing/test_paths.h"
#include "kernel/dbmodule/connection_definitions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/db_settings.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn::testing {

// The schema database, made from the creation script once per build and script text (each
// test runs in a process of its own): kept in the build folder, named by the script's hash.
inline const std::string& SchemaDatabase() {
  static const std::string path = [] {
    std::ifstream in(qardoa::test::SourcePath("dbupdate/scripts/ms_3_8_3.sql"), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    const std::string kept = qardoa::test::BuildPath(
        "kernel/dbmodule/schema-" + std::to_string(std::hash<std::string>{}(script)) + ".fdb");
    if (std::filesystem::exists(kept)) return kept;
    test::TTempFolder folder;
    TFbConnectParams params;
    params.Database = folder.File("schema.fdb");
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    TFbCreateParams create;
    create.DefaultCharacterSet = "WIN1251";
    TFbAttachment::Create(params, create).Close();
    params.CharacterSet = "NONE";  // the script's bytes are WIN1251
    TFbAttachment att = TFbAttachment::Open(params);
    TSqlScriptSplitter splitter(script);
    TSqlScriptStatement statement;
    while (splitter.Next(statement)) {
      const std::string& text = statement.Text;
      if (text.rfind("SET SQL DIALECT", 0) == 0 || text.rfind("SET NAMES", 0) == 0 ||
          text.rfind("COMMIT", 0) == 0)
        continue;
      att.ExecuteImmediate(text);
    }
    att.Close();
    // Made aside and renamed, so that processes running at once never see half a file.
    const std::string aside = kept + "." + std::to_string(::getpid());
    std::filesystem::copy_file(params.Database, aside);
    std::filesystem::rename(aside, kept);
    return kept;
  }();
  return path;
}

inline std::string MainLogText(const std::string& Title) {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/" + Title + "_" + day + ".log");
}

inline std::string ThreadLogText() {
  return test::ReadFile(GetDatedLogFileName("thread", "log", -1));
}

inline int CountOf(const std::string& Text, const std::string& Part) {
  int count = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
    ++count;
  return count;
}

inline bool WaitFor(const std::function<bool()>& Condition,
                    std::chrono::seconds Deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + Deadline;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A copy of the schema database for one test; the settings point at it.
class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestLogFolder();
    KrnLogThreadInfo = true;
    SqlTraceOn = true;
    KrnDBLost.store(false);
    KrnStopping.store(false);
    KrnDBDefragmenting.store(false);
    DeleteConnectionDefinition(kQardoDBConnDef);
    fPath = fFolder.File("work.fdb");
    std::filesystem::copy_file(SchemaDatabase(), fPath);
    SetKrnDBSettings({fPath, "SYSDBA", "masterkey", "localhost"});
    TakeSentClientXml();
    TakeQueuedKrnRequests();
  }
  void TearDown() override {
    DeleteConnectionDefinition(kQardoDBConnDef);
    SqlTraceOn = false;
  }

  // A module connected with explicit parameters, as a worker thread's.
  std::unique_ptr<TDM_44> Module(const std::string& Name = "mdm") {
    auto module = TDM_44::Create(nullptr, fPath, "SYSDBA", "masterkey", Name);
    module->thrname = Name;
    return module;
  }

  TFbAttachment Open() const {
    TFbConnectParams params;
    params.Database = fPath;
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    return TFbAttachment::Open(params);
  }

  std::int64_t Count(const std::string& Sql) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Field(0).AsInt64();
  }

  test::TTempFolder fFolder;
  std::string fPath;
};

}  // namespace qardoa::krn::testing
