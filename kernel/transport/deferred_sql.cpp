#include "kernel/transport/deferred_sql.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <shared_mutex>

#include "framework/base/format.h"
#include "framework/system/qardoa_app.h"
#include "kernel/core/main_data_module.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/transport/spool_reader.h"
#include "kernel/transport/spool_writer.h"

namespace qardoa::krn {

std::atomic<std::int32_t> SQLQueueCount{0};

namespace {

constexpr const char* kSqlThreadName = "TKrnSQLQueryHandler";
constexpr const char* kExecName = "TKrnSQLQueryHandler.Execute";
constexpr std::size_t kReadBufferSize = 16 * 1024 * 1024;
constexpr std::size_t kRefillBelow = 7680;
constexpr std::int32_t kMaxLoopsToCommit = 16384;

struct TSqlSlot {
  std::shared_mutex Lock;
  TThreadPtr<TKrnSQLQueryHandler> Handler;
  std::vector<TQueuedKrnQuery> Held;
};

TSqlSlot& SqlSlot() {
  static TSqlSlot slot;
  return slot;
}

std::int64_t FileSize(const std::string& Path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

std::int32_t NextLoopsToCommit(std::int32_t Current, double Seconds, std::int32_t Taken, std::int32_t RingCount,
                               std::int32_t Mode) {
  if (Seconds < 4.0) {
    if (Taken < RingCount) return std::min(Current * 2, kMaxLoopsToCommit);
    if (Taken == 0) return 128;
    return Current;
  }
  if ((Mode & kSqlModeSpooling) != 0 && (Mode & kSqlModeReplaying) == 0) return 16;
  return 128;
}

TKrnSQLQueryHandler::TKrnSQLQueryHandler(const TDM_44& MainDatabase, void* AOwner, std::string SpoolFolder,
                                         TModuleFactory Factory)
    : TGlobalThread(MainDatabase, AOwner, kSqlThreadName, std::move(Factory)),
      fSpoolFile((SpoolFolder.empty() ? QardoApp::CacheDir("Last_Down") : SpoolFolder) + "/Queries.sav") {}

// The thread has ended here; a handler stopped before its loop ran keeps its ring in the
// spool file.
TKrnSQLQueryHandler::~TKrnSQLQueryHandler() { SpoolLeftovers(); }

void TKrnSQLQueryHandler::TerminatedSet() {
  TGlobalThread::TerminatedSet();
  std::lock_guard lock(fWakeLock);
  fWake.notify_all();
}

void TKrnSQLQueryHandler::SetMode(std::int32_t Set, std::int32_t Clear) {
  std::int32_t mode = fSQLQH_mode.load();
  while (!fSQLQH_mode.compare_exchange_weak(mode, (mode & ~Clear) | Set)) {
  }
}

bool TKrnSQLQueryHandler::AddQuery(std::string QueryStr, std::vector<TFbValue> Values) {
  if (QueryStr.empty()) return false;
  std::lock_guard spool(fSpoolLock);
  if (KrnDBLost.load()) SetMode(kSqlModeSpooling, 0);
  auto rec = std::make_unique<TSqlQueryRec>(TSqlQueryRec{std::move(QueryStr), std::move(Values), 0});
  if ((Mode() & kSqlModeSpooling) == 0) {
    void* item = rec.get();
    if (PutGTMsgOntoBuffer(item)) {
      rec.release();
      return true;
    }
    if (!QueueingEnabled()) return false;
    KrnLogInfo(Format("В очереди %d SQL запросов! Начинаем сохранять запросы в файл.", GetGTMsgBufferCount()));
    SetMode(kSqlModeOverflow | kSqlModeSpooling, 0);
  }
  fIsFirstEntry.store(false);
  return SaveQueryToFile(*rec);
}

// Under fSpoolLock.
bool TKrnSQLQueryHandler::SaveQueryToFile(const TSqlQueryRec& Query) {
  const std::string where = "TKrnSQLQueryHandler.SaveQueryToFile{" + Query.QueryTxt + "}";
  try {
    const std::optional<std::string> record = EncodeSpoolRecord(Query);
    if (!record) {
      KrnLogError(where, Format("Запрос не сохранён в файл: длина записи больше %u байтов", kSpoolMaxData));
      return false;
    }
    AppendSpoolRecord(fSpoolFile, *record);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(where, E.what());
    return false;
  }
}

void TKrnSQLQueryHandler::RunStatement(TDM_44& Module, const TSqlQueryRec& Query) {
  Module.Default_TA.Handle().Execute(Query.QueryTxt, Query.Values);
}

void TKrnSQLQueryHandler::Wait(std::int32_t Ms) {
  std::unique_lock lock(fWakeLock);
  fWake.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return Terminated(); });
}

void TKrnSQLQueryHandler::Execute() {
  // The mode and the first-entry flag start with the object: producers may have set them
  // before this thread ran.
  SetExecPosition(0);
  fLongDelay.store(200);
  fShortDelay.store(10);
  while (!Terminated()) {
    try {
      if (!Cycle()) break;
    } catch (const std::exception& E) {
      KrnLogError(kExecName, E.what());
      Wait(fLongDelay.load());
    }
  }
  DrainAtStop();
  SpoolLeftovers();
}

// The database is still there when the kernel stops: what waits runs now, and only what
// cannot run goes to the spool file.
void TKrnSQLQueryHandler::DrainAtStop() {
  try {
    fDraining = true;
    for (;;) {
      const std::int64_t before = fQueryLoopCount.load();
      RunBatch();
      if (fQueryLoopCount.load() == before) break;
    }
  } catch (const std::exception& E) {
    KrnLogError(kExecName, E.what());
  }
  fDraining = false;
}

bool TKrnSQLQueryHandler::Cycle() {
  SetExecPosition(0);
  bool connected = false;
  {
    auto lock = LockModule();
    connected = Module() != nullptr && Module()->DbConnected();
  }
  if (KrnDBLost.load() || !connected) {
    OfflineStep();
    if (ExitFromOurThread()) return false;
    Wait(fLongDelay.load());
    DoSleep(false, 1);
    return true;
  }
  return OnlineStep();
}

void TKrnSQLQueryHandler::OfflineStep() {
  SetExecPosition(40);
  const bool lost = KrnDBLost.load();
  if (lost != fEnabledWoDB) {
    fEnabledWoDB = lost;
    SetEnableExecWoDBConnect(lost);
  }
  std::lock_guard spool(fSpoolLock);
  // The ring's statements are older than the file's, unless the file is one left by an
  // earlier run: they stay in memory ahead of it, or follow it in the file.
  const bool behindFile = (Mode() & (kSqlModeSpooling | kSqlModeReplaying)) == kSqlModeReplaying;
  SetMode(kSqlModeSpooling | kSqlModeReplaying, kSqlModeOverflow | kSqlModeSpooling | kSqlModeReplaying);
  SQLQueueCount.store(GetGTMsgBufferCount());
  void* item = nullptr;
  while (GetGTMsgFromBuffer(item)) {
    SetExecPosition(42);
    std::unique_ptr<TSqlQueryRec> rec(static_cast<TSqlQueryRec*>(item));
    item = nullptr;
    if (behindFile)
      SaveQueryToFile(*rec);
    else
      fRetry.push_back(std::move(*rec));
  }
}

bool TKrnSQLQueryHandler::OnlineStep() {
  SetExecPosition(1);
  {
    auto lock = LockModule();
    TDM_44* dm = Module();
    if (dm == nullptr) return true;
    if (dm->Default_TA.Active()) dm->Default_TA.Commit();
    if (Mode() != fPrevSQLQH_mode) dm->GetDBStatSnapshot(dm->xROQuery, 0, nullptr);
  }
  SetExecPosition(2);
  if ((Mode() & (kSqlModeSpooling | kSqlModeReplaying)) == 0 && fIsFirstEntry.load()) {
    fIsFirstEntry.store(false);
    const std::int64_t size = FileSize(fSpoolFile);
    if (size > 0) {
      KrnLogInfo(Format("Найден файл SQL запросов (%d байтов).", static_cast<std::int32_t>(size)));
      SetMode(kSqlModeReplaying, 0);
      fDoCorrectEventGen = true;
    } else if (size == 0) {
      KrnLogInfo("Файл SQL запросов имеет нулевой размер!");
    }
  }
  SetExecPosition(3);
  if ((Mode() & (kSqlModeSpooling | kSqlModeReplaying)) == kSqlModeSpooling) {
    SetExecPosition(5);
    const std::int32_t waiting = GetGTMsgBufferCount() + static_cast<std::int32_t>(fRetry.size());
    if (waiting > 0) {
      KrnLogInfo(Format("Ожидаем выполнения %d SQL запросов! Новые запросы сохраняются в файл.", waiting));
    } else {
      SetExecPosition(6);
      KrnLogInfo("Очередь запросов освобождена. Начинаем выполнять запросы из файла.");
      SetMode(kSqlModeReplaying, 0);
    }
  }
  SetExecPosition(7);
  if ((Mode() & kSqlModeReplaying) != 0) ReplayChecks();
  SetExecPosition(10);
  if (fEnabledWoDB) {
    fEnabledWoDB = false;
    SetEnableExecWoDBConnect(false);
  }
  if (ExitFromOurThread()) return false;
  SetExecPosition(15);
  RunBatch();
  if (Terminated() || KrnStopping.load()) return false;
  if ((Mode() & kSqlModeReplaying) == 0) {
    SetExecPosition(29);
    const std::int32_t ring = GetGTMsgBufferCount();
    SQLQueueCount.store(ring);
    Wait(ring > 30 ? fShortDelay.load() : fLongDelay.load());
    DoSleep(false, 1);
    const std::int32_t loops = fLoopsToCommit.load();
    if (GetGTMsgBufferCount() > loops && loops <= kMaxLoopsToCommit - 1)
      fLoopsToCommit.store(std::min(loops + 256, kMaxLoopsToCommit));
  } else {
    DoSleep(false, 1);
  }
  SetExecPosition(45);
  RenewConnection();
  fPrevSQLQH_mode = Mode();
  if (!KrnDBLost.load()) {
    SetExecPosition(49);
    UpdateConnection();
  }
  return true;
}

void TKrnSQLQueryHandler::ReplayChecks() {
  SetExecPosition(8);
  fIsFirstEntry.store(false);
  if ((Mode() & kSqlModeFileRead) != 0) {
    SetExecPosition(9);
    if (fFileQueries.empty() && fRetry.empty()) {
      FinishReplayIfDone("Запросы из линейного буфера выполнены!. Возвращаемся к штатному режиму работы.");
      return;
    }
    KrnLogInfo(Format("Ожидаем выполнения SQL запросов из линейного буфера(%d)!",
                      static_cast<std::int32_t>(fFileQueries.size())));
    return;
  }
  SetExecPosition(11);
  std::int32_t added = 0;
  if (fFileQueries.size() < kRefillBelow) added = GetSomeQueriesFromFile();
  SetExecPosition(12);
  if (added > 0) {
    KrnLogInfo(Format("Прочитано SQL запросов из файла - %d.", added));
  } else if (!fFileQueries.empty()) {
    KrnLogInfo(Format("Ожидаем выполнения SQL запросов из линейного буфера(%d)!",
                      static_cast<std::int32_t>(fFileQueries.size())));
  } else if ((Mode() & kSqlModeFileRead) != 0 && fRetry.empty()) {
    FinishReplayIfDone("Запросы из линейного буфера выполнены!. Возвращаемся к штатному режиму работы.");
  }
  SetExecPosition(13);
}

// The file goes only once every statement read from it has committed and nothing was
// appended behind the part read; then producers use the ring again.
bool TKrnSQLQueryHandler::FinishReplayIfDone(const char* Line) {
  if (!fFileQueries.empty() || !fRetry.empty()) return false;
  {
    std::lock_guard spool(fSpoolLock);
    const std::int64_t size = FileSize(fSpoolFile);
    if (size > 0 && static_cast<std::uint64_t>(size) > fReadPos) {
      SetMode(0, kSqlModeFileRead);
      return false;
    }
    std::error_code ec;
    if (size >= 0 && !std::filesystem::remove(fSpoolFile, ec) && ec)
      KrnLogError("TKrnSQLQueryHandler.GetSomeQueriesFromFile: ", "Ошибка удаления файла " + fSpoolFile);
    fReadPos = fCommittedPos = fZeroFrom = 0;
    SetMode(0, kSqlModeOverflow | kSqlModeSpooling | kSqlModeReplaying | kSqlModeFileRead);
  }
  KrnLogInfo(Line);
  FinishEventGen();
  return true;
}

// The records before fCommittedPos have run: their stretch is zeroed so that a restart does
// not run them again. Under fSpoolLock.
void TKrnSQLQueryHandler::ZeroCommitted(int Fd, std::int64_t Size) {
  if (fZeroFrom >= fCommittedPos || Size < 0 || static_cast<std::uint64_t>(Size) < fCommittedPos) return;
  const std::vector<char> zeros(fCommittedPos - fZeroFrom, 0);
  const ssize_t n = ::pwrite(Fd, zeros.data(), zeros.size(), static_cast<off_t>(fZeroFrom));
  if (n == static_cast<ssize_t>(zeros.size())) {
    fZeroFrom = fCommittedPos;
    return;
  }
  KrnLogError("TKrnSQLQueryHandler.GetSomeQueriesFromFile",
              Format("Не удалось очистить выполненный блок запросов(Размер файла - %d, смещение блока - %d, "
                     "размер блока - %d, \"%s\")",
                     static_cast<std::int32_t>(Size), static_cast<std::int32_t>(fZeroFrom),
                     static_cast<std::int32_t>(zeros.size()), fSpoolFile.c_str()));
}

void TKrnSQLQueryHandler::ZeroCommittedNow() {
  std::lock_guard spool(fSpoolLock);
  const int fd = ::open(fSpoolFile.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  ZeroCommitted(fd, FileSize(fSpoolFile));
  ::close(fd);
}

std::int32_t TKrnSQLQueryHandler::GetSomeQueriesFromFile() {
  const std::int64_t size = FileSize(fSpoolFile);
  if (size < 0) {
    KrnLogInfo("Файл SQL запросов не найден. Завершаем работу с файлом запросов.");
    std::lock_guard spool(fSpoolLock);
    SetMode(kSqlModeReplaying | kSqlModeFileRead, kSqlModeOverflow | kSqlModeSpooling);
    fReadPos = fCommittedPos = fZeroFrom = 0;
    return 0;
  }
  KrnLogInfo(Format("Читаем файл запросов(размер %d байтов, стартовая позиция %d).", static_cast<std::int32_t>(size),
                    static_cast<std::int32_t>(fReadPos)));
  if (pbuf.empty()) {
    std::size_t want = kReadBufferSize;
    // Any record must fit whole, or the reader would never get past it.
    while (want >= kSpoolHeaderSize + kSpoolMaxData) {
      try {
        pbuf.resize(want);
        break;
      } catch (const std::bad_alloc&) {
        KrnLogError("GetSomeQueriesFromFile",
                    Format("Неудачный запрос памяти для буфера запросов размером %d байтов! Запрашиваем %d байтов!",
                           static_cast<std::int32_t>(want), static_cast<std::int32_t>(want / 2)));
        want /= 2;
      }
    }
    if (pbuf.empty()) {
      KrnLogInfo(Format("Не удалось получить память для буфера запросов(%d)! Запросы из файла не будут выполнены!",
                        static_cast<std::int32_t>(want)));
      return 0;
    }
  }
  std::int32_t added = 0;
  bool atEnd = false;
  bool bad = false;
  std::unique_lock spool(fSpoolLock);
  const int fd = ::open(fSpoolFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    KrnLogError("TKrnSQLQueryHandler.GetSomeQueriesFromFile", "Не удалось открыть файл " + fSpoolFile);
    return 0;
  }
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  ZeroCommitted(fd, size);
  for (;;) {
    const std::uint64_t chunkStart = fReadPos;
    std::size_t got = 0;
    while (got < pbuf.size()) {
      const ssize_t n = ::pread(fd, pbuf.data() + got, pbuf.size() - got, static_cast<off_t>(chunkStart + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    atEnd = got < pbuf.size();
    const TSpoolScan scan = ScanSpoolChunk(std::string_view(pbuf.data(), got), atEnd);
    for (TSqlQueryRec q : scan.Queries) {
      q.EndPos += chunkStart;
      if (fDoCorrectEventGen) TrackEventId(q.QueryTxt);
      fFileQueries.push_back(std::move(q));
      ++added;
    }
    if (scan.Undecodable > 0)
      KrnLogError("TKrnSQLQueryHandler.GetSomeQueriesFromFile",
                  Format("Записей с неверными значениями параметров: %d", static_cast<std::int32_t>(scan.Undecodable)));
    fReadPos = chunkStart + scan.Consumed;
    bad = scan.Bad;
    if (atEnd || added > 0 || scan.Consumed == 0) break;
  }
  if (atEnd) SetMode(kSqlModeFileRead, 0);
  spool.unlock();
  if (atEnd && bad)
    KrnLogError("TKrnSQLQueryHandler.CheckStoredQueries: ", "Неверный формат файла \"" + fSpoolFile + "\"!");
  return added;
}

void TKrnSQLQueryHandler::TrackEventId(const std::string& Text) {
  if (Text.find("insert into events") == std::string::npos) return;
  const std::size_t at = Text.find("values(");
  if (at == std::string::npos) return;
  const std::size_t from = at + 7;
  const std::size_t comma = Text.find(',', from);
  const std::string number = Text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
  char* end = nullptr;
  const long long id = std::strtoll(number.c_str(), &end, 10);
  if (end == number.c_str() || id <= 0 || id > 2147483647) return;
  const auto id32 = static_cast<std::int32_t>(id);
  fHighEventGenValue = std::max(fHighEventGenValue, id32);
  fLowEventGenValue = std::min(fLowEventGenValue, id32);
}

void TKrnSQLQueryHandler::FinishEventGen() {
  if (!fDoCorrectEventGen) return;
  fDoCorrectEventGen = false;
  auto lock = LockModule();
  if (Module() != nullptr) Module()->xVerifyEventsGen(static_cast<std::uint32_t>(fHighEventGenValue));
}

bool TKrnSQLQueryHandler::GetQueryEx(TSqlQueryRec& Query) {
  if (!fRetry.empty()) {
    Query = std::move(fRetry.front());
    fRetry.pop_front();
    return true;
  }
  if ((Mode() & kSqlModeReplaying) != 0) {
    if (fFileQueries.empty()) return false;
    Query = std::move(fFileQueries.front());
    fFileQueries.pop_front();
    return true;
  }
  void* item = nullptr;
  if (!GetGTMsgFromBuffer(item)) return false;
  std::unique_ptr<TSqlQueryRec> rec(static_cast<TSqlQueryRec*>(item));
  Query = std::move(*rec);
  return true;
}

// A batch stays with the thread until it commits: when the connection goes, its
// statements (rolled back with the transaction) run again first, in order.
void TKrnSQLQueryHandler::RunBatch() {
  if (KrnDBLost.load()) return;
  auto lock = LockModule();
  TDM_44* dm = Module();
  if (dm == nullptr || !dm->DbConnected()) return;
  SetExecPosition(16);
  const std::int32_t ringAtStart = GetGTMsgBufferCount();
  SQLQueueCount.store(ringAtStart);
  const bool replaying = (Mode() & kSqlModeReplaying) != 0;
  const TDateTime start = KrnNow();
  std::int32_t taken = 0;
  std::uint64_t lastEnd = 0;
  std::vector<TSqlQueryRec> done;
  bool lost = false;
  for (;;) {
    SetExecPosition(18);
    if (!replaying && !fDraining && taken >= fLoopsToCommit.load()) break;
    if (KrnDBLost.load()) break;
    TSqlQueryRec q;
    if (!GetQueryEx(q)) break;
    SetExecPosition(19);
    try {
      if (!dm->Default_TA.Active()) dm->Default_TA.Start();
      SetExecPosition(20);
      RunStatement(*dm, q);
      SetExecPosition(21);
    } catch (const std::exception& E) {
      if (IsConnectionLostError(E) || !dm->DbConnected()) {
        dm->DB1.NoteFailure(E);
        KrnLogError(kExecName, E.what());
        done.push_back(std::move(q));
        lost = true;
        break;
      }
      KrnLogError("", "ОШИБКА при выполнении запроса: {" + q.QueryTxt + "} :::::: " + E.what());
      q.Values.clear();
      q.QueryTxt.clear();
    }
    lastEnd = std::max(lastEnd, q.EndPos);
    if (!q.QueryTxt.empty()) done.push_back(std::move(q));
    ++taken;
    fQueryLoopCount.fetch_add(1);
    ++fLoopsToReconnect2;
    if (!fDraining && (Terminated() || KrnStopping.load())) {
      SetExecPosition(22);
      break;
    }
  }
  if (!lost) {
    try {
      if (dm->Default_TA.Active()) dm->Default_TA.Commit();
      SetExecPosition(24);
      fCommittedPos = std::max(fCommittedPos, lastEnd);
      if (fCommittedPos > fZeroFrom) ZeroCommittedNow();
    } catch (const std::exception& E) {
      KrnLogError(kExecName, E.what());
      lost = true;
    }
  }
  if (lost) {
    dm->Default_TA.Drop();
    fRetry.insert(fRetry.begin(), std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
    dm->DoDisconnectFromCurrentDB(kExecName);
    return;
  }
  const double seconds = (KrnNow() - start) * 86400.0;
  fLoopsToCommit.store(NextLoopsToCommit(fLoopsToCommit.load(), seconds, taken, ringAtStart, Mode()));
  if (!replaying) return;
  SetExecPosition(26);
  KrnLogInfo(Format("Выполнено SQL запросов из файла - %d.", taken));
  if ((Mode() & kSqlModeFileRead) != 0) {
    lock.unlock();
    if (!FinishReplayIfDone("Закончено выполнение запросов из файла.Возвращаемся к штатному режиму работы.") &&
        !fFileQueries.empty())
      KrnLogInfo(Format("Чтение файла закончено! Ожидаем выполнения SQL запросов из линейного буфера(%d)!",
                        static_cast<std::int32_t>(fFileQueries.size())));
  }
  SetExecPosition(28);
}

void TKrnSQLQueryHandler::RenewConnection() {
  if (fLoopsToReconnect2 < fLoopsToReconnect.load() || (Mode() & kSqlModeSpooling) != 0 || KrnDBLost.load())
    return;
  auto lock = LockModule();
  TDM_44* dm = Module();
  if (dm == nullptr || !dm->DbConnected()) return;
  KrnLogInfo(Format("     Total SQLQueryLoopCount  > %d => make reconnect. Queries in queue - %d",
                    fLoopsToReconnect.load(), GetGTMsgBufferCount()));
  SetExecPosition(46);
  dm->DoDisconnectFromCurrentDB(kExecName);
  KrnSleep(1000);
  SetExecPosition(47);
  KrnLogInfo(Format("     database CONNECT : %s  Queries in queue - %d", dm->DbConnected() ? "True" : "False",
                    GetGTMsgBufferCount()));
  SetExecPosition(48);
  dm->Reconnect(dm->DatabaseName(), dm->UserName(), dm->Password(), kExecName);
  KrnSleep(1000);
  fLoopsToReconnect2 = 0;
  KrnLogInfo(Format("     database CONNECT : %s  Queries in queue - %d", dm->DbConnected() ? "True" : "False",
                    GetGTMsgBufferCount()));
}

// At stop, statements not yet run go to the spool file, so the next start runs them.
void TKrnSQLQueryHandler::SpoolLeftovers() {
  try {
    std::lock_guard spool(fSpoolLock);
    std::int32_t count = 0;
    for (const TSqlQueryRec& q : fRetry)
      if (q.EndPos == 0 && SaveQueryToFile(q)) ++count;
    fRetry.clear();
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) {
      std::unique_ptr<TSqlQueryRec> rec(static_cast<TSqlQueryRec*>(item));
      item = nullptr;
      if (SaveQueryToFile(*rec)) ++count;
    }
    if (count > 0) KrnLogInfo(Format("Сохранено в файл SQL запросов при остановке - %d.", count));
  } catch (const std::exception& E) {
    KrnLogError(kExecName, E.what());
  }
}

TKrnSQLQueryHandler* KrnSQLQueryHandler() {
  std::shared_lock lock(SqlSlot().Lock);
  return SqlSlot().Handler.get();
}

void InitKrnSQLQueryHandler(const TDM_44& MainDatabase, void* AOwner, std::string SpoolFolder,
                            TGlobalThread::TModuleFactory Factory) {
  try {
    std::unique_lock lock(SqlSlot().Lock);
    if (SqlSlot().Handler) return;
    SqlSlot().Handler =
        TThread::Create<TKrnSQLQueryHandler>(MainDatabase, AOwner, std::move(SpoolFolder), std::move(Factory));
    for (TQueuedKrnQuery& q : std::exchange(SqlSlot().Held, {}))
      SqlSlot().Handler->AddQuery(std::move(q.Sql), std::move(q.Values));
  } catch (const std::exception& E) {
    KrnLogError("InitKrnSQLQueryHandler", E.what());
  }
}

void DoneKrnSQLQueryHandler() {
  TThreadPtr<TKrnSQLQueryHandler> handler;
  {
    std::unique_lock lock(SqlSlot().Lock);
    if (SqlSlot().Handler) SqlSlot().Handler->SetQueueingEnabled(false);
    handler = std::move(SqlSlot().Handler);
  }
}

bool KrnQueueQuery(std::string Sql, std::vector<TFbValue> Values) {
  try {
    if (KrnStopping.load()) return false;
    {
      std::shared_lock lock(SqlSlot().Lock);
      if (SqlSlot().Handler) return SqlSlot().Handler->AddQuery(std::move(Sql), std::move(Values));
    }
    if (KrnThreadsReady.load() && KrnMainDM) InitKrnSQLQueryHandler(*KrnMainDM, nullptr);
    std::unique_lock lock(SqlSlot().Lock);
    if (SqlSlot().Handler) {
      TKrnSQLQueryHandler& handler = *SqlSlot().Handler;
      return handler.AddQuery(std::move(Sql), std::move(Values));
    }
    if (Sql.empty()) return false;
    SqlSlot().Held.push_back({std::move(Sql), std::move(Values)});
    return true;
  } catch (const std::exception& E) {
    KrnLogError("KrnQueueQuery(String)", E.what());
    return false;
  }
}

std::vector<TQueuedKrnQuery> TakeQueuedKrnQueries() {
  std::unique_lock lock(SqlSlot().Lock);
  return std::exchange(SqlSlot().Held, {});
}

}  // namespace qardoa::krn
