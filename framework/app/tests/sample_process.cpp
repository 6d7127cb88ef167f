#include "sample_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "framework/testing/test_paths.h"

extern char** environ;

namespace qardoa::testing {

namespace {

using test::ReadFile;

void CollectText(const std::string& Folder, const std::string& Prefix, std::string& Text) {
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = Folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      CollectText(path, Prefix, Text);
    else if (name.starts_with(Prefix))
      Text += ReadFile(path);
  }
  ::closedir(dir);
}

}  // namespace

TSampleFolders::TSampleFolders() {
  char tmpl[] = "/tmp/qrd-runner-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  fRoot = tmpl;
  for (const char* sub : {"/etc", "/log", "/data", "/run", "/cwd", "/tmp"})
    ::mkdir((fRoot + sub).c_str(), 0755);
}

TSampleFolders::~TSampleFolders() { DeleteTree(fRoot, true); }

std::string TSampleFolders::LogText(const std::string& Prefix) const {
  std::string text;
  CollectText(Log(), Prefix, text);
  return text;
}

std::vector<std::string> TSampleFolders::FileNames(const std::string& Folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(Folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

TSampleProcess::TSampleProcess(const TSampleFolders& Folders, const std::vector<std::string>& Args,
                               const std::vector<std::string>& Env, bool Input) {
  static int counter = 0;
  fOutPath = Folders.Root() + "/out" + std::to_string(++counter);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("QARDOA_") && !entry.starts_with("TMP")) env.push_back(entry);
  }
  env.push_back("QARDOA_ETC_DIR=" + Folders.Etc());
  env.push_back("QARDOA_LOG_DIR=" + Folders.Log());
  env.push_back("QARDOA_DATA_DIR=" + Folders.Root() + "/data");
  env.push_back("QARDOA_RUN_DIR=" + Folders.Run());
  env.push_back("TMP=" + Folders.Root() + "/tmp");
  env.insert(env.end(), Env.begin(), Env.end());
  std::vector<std::string> argv{qardoa::test::BuildPath(QARDOA_SAMPLE_APP)};
  argv.insert(argv.end(), Args.begin(), Args.end());

  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (Input && ::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const int out = ::open(fOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::string cwd = Folders.Cwd();
  fPid = ::fork();
  if (fPid == 0) {
    ::dup2(Input ? pipeFds[0] : null, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) std::_Exit(126);
    ::execve(cargv[0], cargv.data(), cenv.data());
    std::_Exit(127);
  }
  ::close(out);
  ::close(null);
  if (Input) {
    ::close(pipeFds[0]);
    fInput = pipeFds[1];
  }
}

TSampleProcess::~TSampleProcess() {
  CloseInput();
  if (!fReaped && fPid > 0) {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
}

void TSampleProcess::Send(const std::string& Text) {
  if (fInput >= 0 && ::write(fInput, Text.data(), Text.size()) < 0) fInput = -1;
}

void TSampleProcess::CloseInput() {
  if (fInput >= 0) ::close(fInput);
  fInput = -1;
}

std::string TSampleProcess::Output() const { return ReadFile(fOutPath); }

bool TSampleProcess::WaitOutput(const std::string& Text, std::chrono::seconds Limit) {
  return WaitFor([&] { return Output().find(Text) != std::string::npos; }, Limit);
}

int TSampleProcess::Wait(std::chrono::seconds Limit) {
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(fPid, &status, WNOHANG) == fPid; }, Limit);
  if (!ended) return -1;
  fReaped = true;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::pair<int, std::string> RunSample(const TSampleFolders& Folders,
                                      const std::vector<std::string>& Args,
                                      const std::vector<std::string>& Env) {
  TSampleProcess process(Folders, Args, Env);
  const int code = process.Wait();
  return {code, process.Output()};
}

}  // namespace qardoa::testing
