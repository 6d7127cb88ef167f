// Test support: fresh embedded databases in a temporary folder, removed with the fixture.
// Header-only so that the tests of other modules can use it too.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/database/firebird_client.h"

namespace qardoa::test {

class TTempFolder {
 public:
  TTempFolder() {
    static std::atomic<int> Counter{0};
    fPath = std::filesystem::temp_directory_path() /
            ("qardoa-fb-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
    std::filesystem::remove_all(fPath);
    std::filesystem::create_directories(fPath);
  }
  ~TTempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(fPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const { return fPath; }
  std::string File(const std::string& Name) const { return (fPath / Name).string(); }

 private:
  std::filesystem::path fPath;
};

// The engine's root folder of the tests (ctest sets FIREBIRD); empty when not set.
inline std::string FirebirdRoot() {
  const char* Root = std::getenv("FIREBIRD");
  return Root ? Root : "";
}

// A new embedded database "test.fdb" (WIN1251 by default) in its own temporary folder.
class TTestDatabase {
 public:
  explicit TTestDatabase(const std::string& DefaultCharset = "WIN1251") {
    fParams.Database = fFolder.File("test.fdb");
    fParams.UserName = "SYSDBA";
    fParams.Password = "masterkey";
    TFbCreateParams Create;
    Create.PageSize = 8192;
    Create.DefaultCharacterSet = DefaultCharset;
    TFbAttachment::Create(fParams, Create).Close();
  }
  const TFbConnectParams& Params() const { return fParams; }
  const std::string& Path() const { return fParams.Database; }
  const TTempFolder& Folder() const { return fFolder; }
  TFbAttachment Open(const std::string& Charset = "UTF8") const {
    TFbConnectParams P = fParams;
    P.CharacterSet = Charset;
    return TFbAttachment::Open(P);
  }
  void Exec(const std::string& Sql) const {
    TFbAttachment Att = Open();
    Att.ExecuteImmediate(Sql);
  }

 private:
  TTempFolder fFolder;
  TFbConnectParams fParams;
};

}  // namespace qardoa::test
