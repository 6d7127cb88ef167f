#include "kernel/globals/ini_values.h"

#include <map>
#include <memory>
#include <mutex>

#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/config/section_store.h"
#include "framework/system/atomic_file.h"
#include "framework/system/qardoa_app.h"
#include "framework/system/system_utils.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

namespace {

constexpr mode_t kIniFileMode = 0644;
constexpr const char* kThisComputerSection = "Registry";

std::mutex gIniTemplateLock;
std::string gIniTemplate;  // empty: the configuration folder's default

// One lock per INI file path, so saves of one file follow one another.
std::shared_ptr<std::mutex> IniFileLock(const std::string& Path) {
  static std::mutex registryLock;
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  const std::lock_guard guard(registryLock);
  std::shared_ptr<std::mutex>& lock = locks[Path];
  if (!lock) lock = std::make_shared<std::mutex>();
  return lock;
}

std::string IniFilePath(const std::string& IniFile, bool FullPath) {
  return FullPath ? IniFile : QardoApp::CacheDir() + "/" + IniFile;
}

TSectionStore LoadIniStore(const std::string& Path) {
  TSectionStore store(Path);
  std::string bytes;
  if (ReadWholeFile(Path, bytes)) store.Load(bytes);
  return store;
}

std::string ReadIniText(const std::string& Path, const std::string& Section,
                        const std::string& Key, bool& Found) {
  const std::lock_guard guard(*IniFileLock(Path));
  const TSectionStore store = LoadIniStore(Path);
  const TIniEntry* entry = store.Find(Section, Key);
  Found = entry != nullptr && entry->HasValue;
  return Found ? entry->Value : std::string();
}

std::int32_t ReadIniInteger(const std::string& Path, const std::string& Section,
                            const std::string& Key, std::int32_t Default) {
  bool found = false;
  const std::string text = ReadIniText(Path, Section, Key, found);
  std::int32_t value = Default;
  if (found && TryStrToInt32(TrimBlanks(text), value)) return value;
  return Default;
}

// Replaces the values of the keys in one read-change-replace step under the file's lock.
void WriteIniValues(const std::string& Path, const std::string& Section,
                    std::initializer_list<std::pair<std::string, std::string>> Values) {
  const std::lock_guard guard(*IniFileLock(Path));
  const std::string folder = FolderOf(Path);
  if (!folder.empty()) ForceDirectoriesOrRaise(folder);
  TSectionStore store = LoadIniStore(Path);
  for (const auto& [key, value] : Values) store.SetValue(Section, key, value);
  WriteFileAtomically(Path, store.Text(), kIniFileMode);
}

std::string IniWhere(const char* Routine, const std::string& IniFile, const std::string& Section,
                     const std::string& ParamName) {
  return Format("%s(IniFile={%s},Section={%s},ParamName={%s}", Routine, IniFile, Section,
                ParamName);
}

// Creates the folder of the per-computer file; false after logging under Routine.
bool EnsureThisComputerFolder(const std::string& FileName, const char* Routine) {
  const std::string folder = FolderOf(FileName);
  if (folder.empty() || DirectoryExists(folder)) return true;
  if (ForceDirectories(folder)) return true;
  KrnLogError(Routine, "Cannot create directory \"" + folder + "\"");
  return false;
}

}  // namespace

std::int32_t ReadValueFromIniFile(const std::string& IniFile, const std::string& Section,
                                  const std::string& ParamName, std::int32_t Default,
                                  bool FullPath) {
  try {
    return ReadIniInteger(IniFilePath(IniFile, FullPath), Section, ParamName, Default);
  } catch (const std::exception& E) {
    KrnLogError(IniWhere("ReadValueFromIniFile", IniFile, Section, ParamName), E.what());
  } catch (...) {
  }
  return Default;
}

void SaveValue2IniFile(const std::string& IniFile, const std::string& Section,
                       const std::string& ParamName, std::int32_t Value, bool FullPath) {
  try {
    WriteIniValues(IniFilePath(IniFile, FullPath), Section, {{ParamName, std::to_string(Value)}});
  } catch (const std::exception& E) {
    KrnLogError(IniWhere("SaveValue2IniFile", IniFile, Section, ParamName) +
                    Format(",Value={%d}", Value),
                E.what());
  } catch (...) {
  }
}

void SaveStr2IniFile(const std::string& IniFile, const std::string& Section,
                     const std::string& ParamName, const std::string& Value, bool FullPath) {
  try {
    WriteIniValues(IniFilePath(IniFile, FullPath), Section, {{ParamName, Value}});
  } catch (const std::exception& E) {
    KrnLogError(IniWhere("SaveStr2IniFile", IniFile, Section, ParamName) +
                    Format(",Value={%s}", Value),
                E.what());
  } catch (...) {
  }
}

std::string GetThisComputerFileTemplate() {
  {
    const std::lock_guard guard(gIniTemplateLock);
    if (!gIniTemplate.empty()) return gIniTemplate;
  }
  return EtcDir() + "/%s.conf";
}

void SetThisComputerFileTemplate(std::string Template) {
  const std::lock_guard guard(gIniTemplateLock);
  gIniTemplate = std::move(Template);
}

std::string ThisComputerFileName() {
  std::string name = GetThisComputerFileTemplate();
  const std::size_t mark = name.find("%s");
  if (mark != std::string::npos) name.replace(mark, 2, GetHostName());
  return name;
}

void ReadThisComputerParams(std::string& Label, std::int32_t& Id) {
  Label.clear();
  Id = 0;
  try {
    const std::string file = ThisComputerFileName();
    if (!EnsureThisComputerFolder(file, "ReadThisComputerParams ")) return;
    try {
      bool found = false;
      Label = ReadIniText(file, kThisComputerSection, "Label", found);
    } catch (...) {
      Label.clear();
    }
    try {
      Id = ReadIniInteger(file, kThisComputerSection, "ID", 0);
    } catch (...) {
      Id = 0;
    }
  } catch (...) {
  }
}

void SaveThisComputerParams(const std::string& Label, std::int32_t Id) {
  try {
    const std::string file = ThisComputerFileName();
    if (!EnsureThisComputerFolder(file, "SaveThisComputerParams ")) return;
    WriteIniValues(file, kThisComputerSection, {{"Label", Label}, {"ID", std::to_string(Id)}});
  } catch (const std::exception& E) {
    KrnLogError("SaveThisComputerParams", E.what());
  } catch (...) {
  }
}

}  // namespace qardoa::krn
