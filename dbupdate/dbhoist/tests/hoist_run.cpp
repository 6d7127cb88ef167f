#include "dbupdate/dbhoist/tests/hoist_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dbupdate/tests/schema_database.h"
#include "framework/testing/test_paths.h"

namespace qardoa::dbup::test {

namespace fs = std::filesystem;

THoistRun::THoistRun() {
  std::string pattern = (fs::temp_directory_path() / "dbhoist-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  fRoot = pattern;
  for (const char* sub : {"etc", "log", "run", "data", "cwd", "tmp"}) fs::create_directories(fRoot / sub);
}

THoistRun::~THoistRun() {
  std::error_code ignored;
  fs::remove_all(fRoot, ignored);
}

void THoistRun::WriteConfig(const std::string& DbPath, const std::string& Password) {
  std::ofstream(fRoot / "etc" / "qardoa.conf")
      << "[DB]\nDB_SERVER=\nDB_PATH=" << DbPath << "\nDB_PORT=3050\nDB_USER=SYSDBA\nDB_PASSWORD="
      << Password << "\n";
}

void THoistRun::CopyTemplateDatabase(const fs::path& Path) {
  fs::create_directories(Path.parent_path());
  fs::copy_file(TemplateDatabase(), Path, fs::copy_options::overwrite_existing);
  fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

std::string THoistRun::RealLibraryFolder() { return qardoa::test::BuildPath("bin"); }
std::string THoistRun::FakeLibraryFolder() { return qardoa::test::BuildPath("bin/dbhoist_fake"); }

THoistResult THoistRun::Run(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                            const std::string& LibraryFolder) {
  static int counter = 0;
  const fs::path out = fRoot / ("out" + std::to_string(++counter));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("QARDOA_FAKE") && !entry.starts_with("TMP")) env.push_back(entry);
  }
  env.push_back("QARDOA_ETC_DIR=" + (fRoot / "etc").string());
  env.push_back("QARDOA_LOG_DIR=" + (fRoot / "log").string());
  env.push_back("QARDOA_DATA_DIR=" + (fRoot / "data").string());
  env.push_back("QARDOA_RUN_DIR=" + (fRoot / "run").string());
  env.push_back("TMP=" + Tmp().string());
  env.insert(env.end(), Env.begin(), Env.end());
  std::vector<std::string> argv{qardoa::test::BuildPath("bin/dbhoist")};
  argv.insert(argv.end(), Args.begin(), Args.end());
  if (!LibraryFolder.empty()) argv.push_back("-qrddbupd_dir:" + LibraryFolder);

  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::string cwd = (fRoot / "cwd").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(fd);
  ::close(null);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  THoistResult result;
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Output = ReadText(out);
  return result;
}

std::string THoistRun::LogText(const std::string& Part) const {
  std::string text;
  for (const auto& file : FilesBelow(fRoot / "log")) {
    if (file.filename().string().find(Part) != std::string::npos) text += ReadText(file);
  }
  return text;
}

std::string ReadText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Text.size()) {
    const auto end = Text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(Text.substr(start));
      break;
    }
    lines.push_back(Text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<fs::path> FilesBelow(const fs::path& Folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(Folder, ignored), end; it != end; it.increment(ignored)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  return files;
}

}  // namespace qardoa::dbup::test
