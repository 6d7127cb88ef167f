// Test support for the creation script: builds an embedded database from the script once per
// test binary, hands each test its own copy, and talks to it through the Firebird client.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <ibase.h>

namespace qardoa::dbup::test {

// The creation script of the current program version, as shipped in the source tree.
std::filesystem::path CreationScriptPath();

// Runs a program found on PATH with an argument vector (no shell); returns its exit code and
// leaves its standard output and error in `output`.
int RunProgram(const std::vector<std::string>& argv, std::string& output);

// Creates an embedded database at `path` with the update library's CreateDBEx (program
// version 3.8.3, the carried templates). Throws std::runtime_error with the library's error
// lines on failure.
void CreateDatabaseFromScript(const std::filesystem::path& path);

// UTF-8 text to Windows-1251 bytes; throws on a character outside the code page.
std::string Utf8ToCp1251(const std::string& utf8);

// One database per test: a copy of the binary's template database in a temporary folder,
// removed again at the end of the test.
class ScratchDatabase {
 public:
  ScratchDatabase();
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

using Row = std::vector<std::optional<std::string>>;

// An attachment with one open transaction; statement texts are UTF-8 and sent as WIN1251.
// Every value comes back as text in the connection character set WIN1251 (NULL as an empty
// optional).
class Attachment {
 public:
  explicit Attachment(const std::filesystem::path& database);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  // Prepares without running; returns the engine's error text, empty when it prepared.
  std::string PrepareError(const std::string& sql);
  void Execute(const std::string& sql);
  std::vector<Row> Query(const std::string& sql);
  // The first column of the only row; throws when there is not exactly one row.
  std::optional<std::string> Scalar(const std::string& sql);
  void Commit();

 private:
  void Check(const ISC_STATUS* status, const std::string& what) const;
  void StartTransaction();

  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
};

// Path of the template database: built from the current creation script on first use and kept
// in the build tree for later test processes.
const std::filesystem::path& TemplateDatabase();

}  // namespace qardoa::dbup::test
