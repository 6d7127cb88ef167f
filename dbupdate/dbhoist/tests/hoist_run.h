// Runs the built dbhoist as a real process in a private set of folders (configuration,
// logs, data, run files, temporary and working folder) and reads what it left behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qardoa::dbup::test {

struct THoistResult {
  int Code = -1;
  std::string Output;  // standard output and error
};

class THoistRun {
 public:
  THoistRun();
  ~THoistRun();
  THoistRun(const THoistRun&) = delete;
  THoistRun& operator=(const THoistRun&) = delete;

  const std::filesystem::path& Root() const { return fRoot; }
  std::filesystem::path Tmp() const { return fRoot / "tmp"; }
  std::filesystem::path Data() const { return fRoot / "data"; }

  // The configuration file: section DB with an empty DB_SERVER, the path and the password.
  void WriteConfig(const std::string& DbPath, const std::string& Password = "masterkey");
  // A fresh copy of the tests' template database at Path.
  static void CopyTemplateDatabase(const std::filesystem::path& Path);

  // Runs dbhoist with Args (the library folder is added unless LibraryFolder is empty;
  // "-SILENT" keeps the standard output to what the steps write there).
  THoistResult Run(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {},
                   const std::string& LibraryFolder = RealLibraryFolder());
  // Every log file whose name holds Part, joined.
  std::string LogText(const std::string& Part) const;

  static std::string RealLibraryFolder();
  static std::string FakeLibraryFolder();

 private:
  std::filesystem::path fRoot;
};

std::string ReadText(const std::filesystem::path& Path);
std::vector<std::string> Lines(const std::string& Text);
// Regular files below Folder, recursively.
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& Folder);

}  // namespace qardoa::dbup::test
