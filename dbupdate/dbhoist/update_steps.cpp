#include "dbupdate/dbhoist/update_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/app/console.h"
#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/config/config.h"
#include "framework/database/qrddbupdate.h"
#include "framework/system/app_log.h"
#include "framework/system/qardoa_app.h"
#include "framework/system/system_utils.h"

namespace qardoa::dbup {

namespace {

constexpr char rsGoalDBUpMake_ForcePath[] = "Cоздание директорий (%s)";
constexpr char rsGoalDBUpMake_Create[] = "Cоздание новой БД...";
constexpr char rsGoalDBUpMake_CreateComplete[] = "Новая БД создана: %s/%s:%s";
constexpr char rsGoalDBUpMake_CreateFailed[] = "Не удалось создать новую БД! (см. журнал %s)";
constexpr char rsGoalDBUpMake_AlreadyExists[] = "Файл БД уже существует";
constexpr char rsGoalDBUpMake_PreventRemoteExecution[] = "Нельзя выполнить на удаленной системе (%s)";
constexpr char rsGoalDBUpCheckout_GetVersion[] = "Запрос версии БД...";
constexpr char rsGoalDBUpCheckout_GetVersionComplete[] = "Получена версия БД: %d";
constexpr char rsGoalDBUpCheckout_GetVersionFailed[] =
    "Не удалось получить версию БД! (см. журнал %s)";
constexpr char rsGoalDBUpDryRun_Copying[] =
    "Выполняется \"горячее\" копирование файла БД (%s -> %s)...";
constexpr char rsGoalDBUpDryRun_CopyingComplete[] = "Получен файл тестовой БД: %s";
constexpr char rsGoalDBUpDryRun_CopyingFailed[] = "Не удалось получить файл тестовой БД!";
constexpr char rsGoalDBUpDryRun_Stat[] = "Определение прав доступа файла БД...";
constexpr char rsGoalDBUpDryRun_Chmod[] = "Восстановление прав доступа файла тестовой БД (%u)...";
constexpr char rsGoalDBUpDryRun_Updating[] =
    "Выполняется обновление тестовой БД (%s) до версии %d...";
constexpr char rsGoalDBUpDryRun_UpdatingComplete[] = "Тестовая БД успешно обновлена!";
constexpr char rsGoalDBUpDryRun_UpdatingFailed[] =
    "Не удалось выполнить обновление тестовой БД! (см. журнал %s)";
constexpr char rsGoalDBUpDryRun_Cleaning[] = "Выполняется удаление тестового файла БД (%s)...";
constexpr char rsGoalDBUpDryRun_TargetNotFound[] = "Не удалось найти файл БД!";
constexpr char rsGoalDBUpDryRun_PreventRemoteExecution[] =
    "Нельзя выполнить на удаленной системе (%s)";
constexpr char rsGoalDBUpCopyUpdate_ActiveConnectionsDetected[] =
    "Обнаружен список активных соединений БД:";
constexpr char rsGoalDBUpCopyUpdate_ActiveConnectionsNotFound[] =
    "Активные соединения БД не обнаружены!";
constexpr char rsGoalDBUpCopyUpdate_ActiveConnectionsFailed[] =
    "Не удалось получить список активных соединений БД!";
constexpr char rsGoalDBUpCopyUpdate_Copying[] = "Выполняется копирование файла БД (%s -> %s)...";
constexpr char rsGoalDBUpCopyUpdate_CopyingComplete[] = "Получена копия БД: %s";
constexpr char rsGoalDBUpCopyUpdate_CopyingFailed[] = "Не удалось получить копию БД";
constexpr char rsGoalDBUpCopyUpdate_Stat[] = "Определение прав доступа файла БД...";
constexpr char rsGoalDBUpCopyUpdate_Chmod[] =
    "Восстановление прав доступа файла тестовой БД (%u)...";
constexpr char rsGoalDBUpCopyUpdate_Chown[] =
    "Восстановление владельца файла тестовой БД (%u:%u)...";
constexpr char rsGoalDBUpCopyUpdate_Updating[] =
    "Выполняется обновление копии БД (%s) до версии %d...";
constexpr char rsGoalDBUpCopyUpdate_UpdatingComplete[] = "Копия БД успешно обновлена!";
constexpr char rsGoalDBUpCopyUpdate_UpdatingFailed[] =
    "Не удалось выполнить обновление копии БД! (см. журнал %s)";
constexpr char rsGoalDBUpCopyUpdate_TargetNotFound[] = "Не удалось найти файл БД!";
constexpr char rsGoalDBUpCopyUpdate_PreventRemoteExecution[] =
    "Нельзя выполнить на удаленной системе (%s)";
constexpr char rsGoalDBUpSwapCommit_RenameSrcToOutput[] =
    "Смена имени файла БД на временное: %s -> %s";
constexpr char rsGoalDBUpSwapCommit_RenameDestToSrc[] =
    "Смена имени файла копии БД на имя файла БД: %s -> %s";
constexpr char rsGoalDBUpSwapCommit_RenameOutputToSrc[] = "Возвращение имени файла БД: %s -> %s";
constexpr char rsGoalDBUpSwapCommit_DestNotFound[] = "Не удалось найти файл копии БД (%s)";
constexpr char rsGoalDBUpSwapCommit_SrcNotFound[] = "Не удалось найти файл БД (%s)";
constexpr char rsGoalDBUpSwapCommit_Complete[] = "Успешно завершено!";
constexpr char rsGoalDBUpDoit_UpdateSkipNotLocal[] =
    "Пропуск обновления БД - нельзя выполнить на удаленной системе (%s)";
constexpr char rsGoalDBUpDoit_UpdateSkipAlreadyVer[] =
    "Пропуск обновления БД - обновление не требуется (%d)";

std::mutex StepSeamLock;
TDBUpSettingsReader SettingsReader;
TDBUpRenameFunc RenameFunc;

void Say(const std::string& Text) {
  if (TLog* log = TLog::Current()) log->Info(Text);
}

void Fail(const std::exception& E, std::string_view Context) {
  if (TLog* log = TLog::Current()) log->Err(&E, Context);
}

// A path as the system-call errors show it: in single quotes, inner quotes doubled.
std::string Quoted(const std::string& Path) {
  std::string text = "'";
  for (const char c : Path) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text + "'";
}

class TFd {
 public:
  explicit TFd(int Fd) : fFd(Fd) {}
  ~TFd() {
    if (fFd >= 0) ::close(fFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fFd; }
  // close(2) with its result checked: a failed close can mean lost data.
  void Close(const std::string& Path) {
    const int fd = fFd;
    fFd = -1;
    if (::close(fd) != 0) throw ESystemException("close", -1, {Quoted(Path)});
  }

 private:
  int fFd;
};

void WriteAll(int Fd, const std::string& Bytes, const std::string& Path) {
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ESystemException("write", static_cast<std::int32_t>(n), {Quoted(Path)});
    done += static_cast<std::size_t>(n);
  }
}

// The connection values with their password: only the owner may read the file, before any
// byte is in it.
void WriteSecretLines(const std::string& Path, const std::vector<std::string>& Lines) {
  TFd fd(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.Get() < 0) throw ESystemException("open", -1, {Quoted(Path)});
  if (::fchmod(fd.Get(), 0600) != 0) throw ESystemException("fchmod", -1, {Quoted(Path), "384"});
  std::string text;
  for (const auto& line : Lines) text += line + "\n";
  WriteAll(fd.Get(), text, Path);
  fd.Close(Path);
}

std::vector<std::string> ConfLines(const TDBUpConfOutput& R) {
  return {R.fDBLocal ? "local" : "", R.fDBHost,     R.fDBPath,
          R.fDBPort,                 R.fDBUsername, R.fDBPassword};
}

// Copies the contents of From into To: a fresh file when Fresh (the name was made up here
// and must not meet another file), else the file is created or overwritten.
void CopyDatabaseFile(const std::string& From, const std::string& To, bool Fresh) {
  TFd in(::open(From.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) throw ESystemException("open", -1, {Quoted(From)});
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (Fresh ? O_EXCL : O_TRUNC);
  TFd out(::open(To.c_str(), flags, 0600));
  if (out.Get() < 0) throw ESystemException("open", -1, {Quoted(To)});
  for (;;) {
    const ssize_t n = ::copy_file_range(in.Get(), nullptr, out.Get(), nullptr, 1 << 30, 0);
    if (n == 0) break;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
      throw ESystemException("copy_file_range", -1, {Quoted(From), Quoted(To)});
    // file systems without the call: plain reads and writes in large blocks
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t r = ::read(in.Get(), buffer.data(), buffer.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) throw ESystemException("read", -1, {Quoted(From)});
      if (r == 0) break;
      WriteAll(out.Get(), std::string(buffer.data(), static_cast<std::size_t>(r)), To);
    }
    break;
  }
  out.Close(To);
}

struct stat StatOrRaise(const std::string& Path) {
  struct stat st {};
  const int result = ::stat(Path.c_str(), &st);
  if (result != 0) throw ESystemException("stat", result, {Quoted(Path)});
  return st;
}

void ChmodOrRaise(const std::string& Path, mode_t Mode) {
  const int result = ::chmod(Path.c_str(), Mode);
  if (result != 0) throw ESystemException("chmod", result, {Quoted(Path), std::to_string(Mode)});
}

// Removes the dry run's copy however the update ends.
class TTemporaryCopy {
 public:
  explicit TTemporaryCopy(std::string Path) : fPath(std::move(Path)) {}
  ~TTemporaryCopy() {
    try {
      Say(Format(rsGoalDBUpDryRun_Cleaning, fPath));
    } catch (...) {  // the file goes in any case
    }
    ::unlink(fPath.c_str());
  }
  TTemporaryCopy(const TTemporaryCopy&) = delete;
  TTemporaryCopy& operator=(const TTemporaryCopy&) = delete;

 private:
  std::string fPath;
};

// The library's notices reach its log only while a copy is updated.
class TLibraryLogOpen {
 public:
  TLibraryLogOpen() { TLog::Mute(QrddbupdateLogName, LoggerMuteOff); }
  ~TLibraryLogOpen() {
    try {
      TLog::Mute(QrddbupdateLogName, LoggerMuteFull);
    } catch (...) {  // no such log: nothing to close
    }
  }
  TLibraryLogOpen(const TLibraryLogOpen&) = delete;
  TLibraryLogOpen& operator=(const TLibraryLogOpen&) = delete;
};

std::vector<std::string> Attachments(const std::string& dbhost, const std::string& dbpath,
                                     const std::string& dbport, const std::string& dbusername,
                                     const std::string& dbpassword) {
  std::vector<std::string> list;
  if (!TQrddbupdate::GetInstance().GetAttachments(dbhost, dbport, dbpath, dbusername, dbpassword,
                                                  DBUpSettings().ClientFolder, false, list))
    throw Exception(rsGoalDBUpCopyUpdate_ActiveConnectionsFailed);
  return list;
}

// "%s (%s; PID=%s) " of the remote address, the remote process and its id.
std::string ConnectionLine(const std::string& Entry) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto at = Entry.find(" ; ", start);
    fields.push_back(Entry.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 3;
  }
  fields.resize(7);
  return Format("%s (%s; PID=%s) ", fields[5], fields[6], fields[3]);
}

// The list file of the connections found; none without an output path.
std::unique_ptr<TFd> OpenListFile(const std::string& Output) {
  if (Output.empty()) return nullptr;
  auto file =
      std::make_unique<TFd>(::open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file->Get() < 0) throw ESystemException("open", -1, {Quoted(Output)});
  return file;
}

// Each connection logged and, with a file, written as one line.
void ReportConnections(const std::vector<std::string>& List, TFd* File, const std::string& Output) {
  std::exception_ptr failure;
  try {
    for (const auto& entry : List) {
      const std::string line = ConnectionLine(entry);
      Say(line);
      if (File) WriteAll(File->Get(), line + "\n", Output);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (File) File->Close(Output);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void SetDBUpSettingsReader(TDBUpSettingsReader Reader) {
  std::lock_guard lock(StepSeamLock);
  SettingsReader = std::move(Reader);
}

TDBUpSettings DBUpSettings() {
  TDBUpSettingsReader reader;
  {
    std::lock_guard lock(StepSeamLock);
    reader = SettingsReader;
  }
  if (reader) return reader();
  TConfig* config = QardoApp::Config();
  if (!config) throw Exception("no configuration");
  return {config->DBHost(),     config->DBPath(),     std::to_string(config->DBPort()),
          config->DBUsername(), config->DBPassword(), config->FirebirdBindir()};
}

void SetDBUpRenameFunc(TDBUpRenameFunc Func) {
  std::lock_guard lock(StepSeamLock);
  RenameFunc = std::move(Func);
}

namespace {

int RenameFile(const std::string& From, const std::string& To) {
  TDBUpRenameFunc func;
  {
    std::lock_guard lock(StepSeamLock);
    func = RenameFunc;
  }
  return func ? func(From, To) : ::rename(From.c_str(), To.c_str());
}

}  // namespace

bool DBUpIsLocal(const std::string& Host) { return IsLocalHost(Host, true); }

std::int32_t DBUpConfigExecute(TDBUpConfOutput& Output) {
  Output = {};
  try {
    const TDBUpSettings s = DBUpSettings();
    Output.fDBLocal = DBUpIsLocal(s.Host);
    Output.fDBHost = s.Host;
    Output.fDBPath = s.Path;
    Output.fDBUsername = s.Username;
    Output.fDBPassword = s.Password;
    Output.fDBPort = s.Port;
    Output.fValid = true;
    return dbupSuccess;
  } catch (const std::exception& E) {
    Output.fValid = false;
    Fail(E, "DBUpConfigExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpConfgetExecute(const std::string& OutputPath) {
  TDBUpConfOutput record;
  const std::int32_t result = DBUpConfigExecute(record);
  if (!record.fValid) return result;
  try {
    if (!OutputPath.empty()) {
      WriteSecretLines(OutputPath, ConfLines(record));
    } else {
      for (const auto& line : ConfLines(record)) ConsoleWriteLn(line);
    }
  } catch (const std::exception& E) {
    Fail(E, "DBUpConfigExecute");
  }
  return result;
}

std::int32_t DBUpCheckoutExecute(const std::string& dbhost, const std::string& dbpath,
                                 const std::string& dbport, const std::string& dbusername,
                                 const std::string& dbpassword, const std::string& appver,
                                 TDBUpCheckoutOutput& Output) {
  Output.fValid = false;
  try {
    Say(rsGoalDBUpCheckout_GetVersion);
    std::int32_t version = 0;
    if (!TQrddbupdate::GetInstance().VersionDBEx(dbhost, dbport, dbpath, dbusername, dbpassword,
                                                 DBUpSettings().ClientFolder, appver, version)) {
      Say(Format(rsGoalDBUpCheckout_GetVersionFailed, QrddbupdateLogName));
      return dbupVersionFailed;
    }
    Say(Format(rsGoalDBUpCheckout_GetVersionComplete, version));
    Output.fDBLocal = DBUpIsLocal(dbhost);
    Output.fDBHost = dbhost;
    Output.fDBPath = dbpath;
    Output.fDBPort = dbport;
    Output.fDBUsername = dbusername;
    Output.fDBPassword = dbpassword;
    Output.fDBVer = version;
    Output.fValid = true;
    return dbupSuccess;
  } catch (const std::exception& E) {
    Fail(E, "DBUpCheckoutExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpCheckoutExecute(const std::string& dbhost, const std::string& dbpath,
                                 const std::string& dbport, const std::string& dbusername,
                                 const std::string& dbpassword, const std::string& appver,
                                 const std::string& OutputPath) {
  TDBUpCheckoutOutput record;
  const std::int32_t result =
      DBUpCheckoutExecute(dbhost, dbpath, dbport, dbusername, dbpassword, appver, record);
  if (!record.fValid || OutputPath.empty()) return result;
  try {
    std::vector<std::string> lines{record.fDBLocal ? "local" : "", record.fDBHost,
                                   record.fDBPath,                record.fDBPort,
                                   record.fDBUsername,            record.fDBPassword,
                                   std::to_string(record.fDBVer)};
    WriteSecretLines(OutputPath, lines);
  } catch (const std::exception& E) {
    Fail(E, "DBUpCheckoutExecute");
  }
  return result;
}

std::int32_t DBUpCheckoutExecute(const std::string& appver, const std::string& OutputPath,
                                 const std::string& dbpath) {
  TDBUpSettings s;
  try {
    s = DBUpSettings();
  } catch (const std::exception& E) {
    Fail(E, "DBUpCheckoutExecute");
    return dbupNothing;
  }
  return DBUpCheckoutExecute(s.Host, dbpath.empty() ? s.Path : dbpath, s.Port, s.Username,
                             s.Password, appver, OutputPath);
}

std::int32_t DBUpMakeExecute(const std::string& dbhost, const std::string& dbpath,
                             const std::string& dbport, const std::string& dbusername,
                             const std::string& dbpassword, std::int32_t dbver,
                             const std::string& appver) {
  try {
    if (!DBUpIsLocal(dbhost)) {
      Say(Format(rsGoalDBUpMake_PreventRemoteExecution, dbhost));
      return dbupNotLocal;
    }
    if (FileExists(dbpath)) {
      Say(rsGoalDBUpMake_AlreadyExists);
      return dbupAlreadyExists;
    }
    std::string folder = dbpath.substr(0, dbpath.rfind('/') == std::string::npos
                                              ? 0
                                              : dbpath.rfind('/'));
    if (!folder.empty() && !DirectoryExists(folder)) {
      Say(Format(rsGoalDBUpMake_ForcePath, folder));
      ForceDirectoriesOrRaise(folder);
    }
    Say(rsGoalDBUpMake_Create);
    if (!TQrddbupdate::GetInstance().CreateDBEx(dbhost, dbport, dbpath, dbusername, dbpassword,
                                                DBUpSettings().ClientFolder, appver, dbver)) {
      Say(Format(rsGoalDBUpMake_CreateFailed, QrddbupdateLogName));
      return dbupCreateFailed;
    }
    Say(Format(rsGoalDBUpMake_CreateComplete, dbhost, dbport, dbpath));
    return dbupSuccess;
  } catch (const std::exception& E) {
    Fail(E, "DBMkNewExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpMakeExecute(std::int32_t dbver, const std::string& appver,
                             const std::string& dbpath) {
  TDBUpSettings s;
  try {
    s = DBUpSettings();
  } catch (const std::exception& E) {
    Fail(E, "DBMkNewExecute");
    return dbupNothing;
  }
  return DBUpMakeExecute(s.Host, dbpath.empty() ? s.Path : dbpath, s.Port, s.Username,
                         s.Password, dbver, appver);
}

std::int32_t DBUpDryRunExecute(const std::string& dbhost, const std::string& dbpath,
                               const std::string& dbport, const std::string& dbusername,
                               const std::string& dbpassword, std::int32_t dbver,
                               const std::string& appver) {
  try {
    if (!DBUpIsLocal(dbhost)) {
      Say(Format(rsGoalDBUpDryRun_PreventRemoteExecution, dbhost));
      return dbupNotLocal;
    }
    if (!FileExists(dbpath)) {
      Say(rsGoalDBUpDryRun_TargetNotFound);
      return dbupTargetNotFound;
    }
    const std::string temporary = UniqueRandomFileName(QardoApp::TempDir());
    Say(Format(rsGoalDBUpDryRun_Copying, dbpath, temporary));
    CopyDatabaseFile(dbpath, temporary, true);
    if (!FileExists(temporary)) {
      Say(rsGoalDBUpDryRun_CopyingFailed);
      return dbupCopyNotFound;
    }
    Say(Format(rsGoalDBUpDryRun_CopyingComplete, temporary));
    Say(rsGoalDBUpDryRun_Stat);
    const struct stat st = StatOrRaise(dbpath);
    Say(Format(rsGoalDBUpDryRun_Chmod, static_cast<std::uint32_t>(st.st_mode)));
    ChmodOrRaise(temporary, st.st_mode);
    TTemporaryCopy copy(temporary);
    Say(Format(rsGoalDBUpDryRun_Updating, temporary, dbver));
    if (!TQrddbupdate::GetInstance().UpdateDBEx(dbhost, dbport, temporary, dbusername, dbpassword,
                                                DBUpSettings().ClientFolder, appver, dbver)) {
      Say(Format(rsGoalDBUpDryRun_UpdatingFailed, QrddbupdateLogName));
      return dbupUpdateFailed;
    }
    Say(rsGoalDBUpDryRun_UpdatingComplete);
    return dbupSuccess;
  } catch (const std::exception& E) {
    Fail(E, "DBUpDryRunExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpCopyUpdateExecute(const std::string& dbhost, const std::string& dbpath,
                                   const std::string& dbport, const std::string& dbusername,
                                   const std::string& dbpassword, std::string& output,
                                   std::int32_t dbver, const std::string& appver) {
  if (!DBUpIsLocal(dbhost)) {
    Say(Format(rsGoalDBUpCopyUpdate_PreventRemoteExecution, dbhost));
    return dbupNotLocal;
  }
  if (!FileExists(dbpath)) {
    Say(rsGoalDBUpCopyUpdate_TargetNotFound);
    return dbupTargetNotFound;
  }
  const std::vector<std::string> list =
      Attachments(dbhost, dbpath, dbport, dbusername, dbpassword);
  if (!list.empty()) {
    Say(rsGoalDBUpCopyUpdate_ActiveConnectionsDetected);
    const auto file = OpenListFile(output);
    try {
      ReportConnections(list, file.get(), output);
    } catch (const std::exception& E) {
      Fail(E, "DBUpCopyUpdateExecute");
      return dbupNothing;
    }
    return dbupConnectionsFound;
  }
  Say(rsGoalDBUpCopyUpdate_ActiveConnectionsNotFound);
  const bool generated = output.empty();
  if (generated) output = UniqueRandomFileName(dbpath);
  Say(Format(rsGoalDBUpCopyUpdate_Copying, dbpath, output));
  CopyDatabaseFile(dbpath, output, generated);
  if (!FileExists(output)) {
    Say(rsGoalDBUpCopyUpdate_CopyingFailed);
    return dbupCopyNotFound;
  }
  Say(Format(rsGoalDBUpCopyUpdate_CopyingComplete, output));
  Say(rsGoalDBUpCopyUpdate_Stat);
  const struct stat st = StatOrRaise(dbpath);
  Say(Format(rsGoalDBUpCopyUpdate_Chmod, static_cast<std::uint32_t>(st.st_mode)));
  ChmodOrRaise(output, st.st_mode);
  Say(Format(rsGoalDBUpCopyUpdate_Chown, static_cast<std::uint32_t>(st.st_uid),
             static_cast<std::uint32_t>(st.st_gid)));
  const int owned = ::chown(output.c_str(), st.st_uid, st.st_gid);
  if (owned != 0)
    throw ESystemException("chown", owned,
                           {Quoted(output), std::to_string(st.st_uid), std::to_string(st.st_gid)});
  Say(Format(rsGoalDBUpCopyUpdate_Updating, output, dbver));
  TLibraryLogOpen open;
  if (!TQrddbupdate::GetInstance().UpdateDBEx(dbhost, dbport, output, dbusername, dbpassword,
                                              DBUpSettings().ClientFolder, appver, dbver)) {
    Say(Format(rsGoalDBUpCopyUpdate_UpdatingFailed, QrddbupdateLogName));
    return dbupUpdateFailed;
  }
  Say(rsGoalDBUpCopyUpdate_UpdatingComplete);
  return dbupSuccess;
}

std::int32_t DBUpSwapCommitExecute(const std::string& srcfile, const std::string& dstfile,
                                   std::string& output) {
  try {
    if (!FileExists(srcfile)) {
      Say(Format(rsGoalDBUpSwapCommit_SrcNotFound, srcfile));
      return dbupTargetNotFound;
    }
    if (!FileExists(dstfile)) {
      Say(Format(rsGoalDBUpSwapCommit_DestNotFound, dstfile));
      return dbupCopyNotFound;
    }
    if (output.empty()) output = srcfile + "_backup" + DateTimeToStampSec(Now());
    Say(Format(rsGoalDBUpSwapCommit_RenameSrcToOutput, srcfile, output));
    if (RenameFile(srcfile, output) != 0) return dbupNothing;
    Say(Format(rsGoalDBUpSwapCommit_RenameDestToSrc, dstfile, srcfile));
    if (RenameFile(dstfile, srcfile) == 0) {
      Say(rsGoalDBUpSwapCommit_Complete);
      return dbupSuccess;
    }
    const int error = errno;
    Say(Format(rsGoalDBUpSwapCommit_RenameOutputToSrc, output, srcfile));
    RenameFile(output, srcfile);
    errno = error;
    throw ESystemException("RenameFile", -1, {Quoted(dstfile), Quoted(srcfile)});
  } catch (const std::exception& E) {
    Fail(E, "DBUpCommitBackupExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpDoitExecute(const std::string& dbhost, const std::string& dbpath,
                             const std::string& dbport, const std::string& dbusername,
                             const std::string& dbpassword, std::int32_t dbver,
                             const std::string& appver) {
  try {
    TDBUpCheckoutOutput record;
    std::int32_t result =
        DBUpCheckoutExecute(dbhost, dbpath, dbport, dbusername, dbpassword, appver, record);
    if (result != dbupSuccess) return result;
    if (!record.fValid || !record.fDBLocal) {
      Say(Format(rsGoalDBUpDoit_UpdateSkipNotLocal, record.fDBHost));
      return dbupNotLocal;
    }
    if (record.fDBVer >= dbver) {
      Say(Format(rsGoalDBUpDoit_UpdateSkipAlreadyVer, record.fDBVer));
      return dbupSuccess;
    }
    result = DBUpDryRunExecute(dbhost, dbpath, dbport, dbusername, dbpassword, dbver, appver);
    if (result != dbupSuccess) return result;
    std::string copy;
    result = DBUpCopyUpdateExecute(dbhost, dbpath, dbport, dbusername, dbpassword, copy, dbver,
                                   appver);
    if (result != dbupSuccess) return result;
    // A client that attached while the copy was updated would write into the file that
    // becomes the backup: the swap waits for a quiet database.
    const std::vector<std::string> late =
        Attachments(dbhost, dbpath, dbport, dbusername, dbpassword);
    if (!late.empty()) {
      Say(rsGoalDBUpCopyUpdate_ActiveConnectionsDetected);
      ReportConnections(late, nullptr, {});
      return dbupConnectionsFound;
    }
    std::string backup;
    return DBUpSwapCommitExecute(dbpath, copy, backup);
  } catch (const std::exception& E) {
    Fail(E, "DBUpUpdExecute");
    return dbupNothing;
  }
}

std::int32_t DBUpDoitExecute(std::int32_t dbver, const std::string& appver,
                             const std::string& dbpath) {
  TDBUpSettings s;
  try {
    s = DBUpSettings();
  } catch (const std::exception& E) {
    Fail(E, "DBUpUpdExecute");
    return dbupNothing;
  }
  return DBUpDoitExecute(s.Host, dbpath.empty() ? s.Path : dbpath, s.Port, s.Username,
                         s.Password, dbver, appver);
}

}  // namespace qardoa::dbup
