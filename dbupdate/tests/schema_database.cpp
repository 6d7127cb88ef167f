#include "dbupdate/tests/schema_database.h"
#include "framework/testing/test_paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "dbupdate/include/qrddbupdate_abi.h"

extern char** environ;

namespace qardoa::dbup::test {
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path MakeTempFolder(const std::string& prefix) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The template database is kept in the build tree between runs, one file per content of the
// creation script, so that the test processes that ctest starts one by one build it only once.
// A file lock serialises its creation between processes.
class TemplateHolder {
 public:
  TemplateHolder() {
    const std::string script = ReadFile(CreationScriptPath());
    if (script.empty()) throw std::runtime_error("creation script is missing or empty");
    // The library carries the script, the updates and the templates the database is made of.
    const std::string library = ReadFile(qardoa::test::BuildPath(QARDOA_QRDDBUPDATE_LIBRARY));
    if (library.empty()) throw std::runtime_error("the update library is missing");
    const fs::path dir(qardoa::test::BuildPath(QARDOA_DBUPDATE_TEMPLATE_DIR));
    fs::create_directories(dir);
    path_ = dir / ("ms_3_8_3-" + ContentKey(script + library) + ".fdb");

    const int lock = ::open((dir / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0) throw std::runtime_error("cannot open the template lock in " + dir.string());
    while (::flock(lock, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(lock);
        throw std::runtime_error("cannot lock the template folder " + dir.string());
      }
    }
    try {
      if (!fs::exists(path_)) Build(dir);
    } catch (...) {
      ::close(lock);
      throw;
    }
    ::close(lock);
  }
  const fs::path& path() const { return path_; }

 private:
  static std::string ContentKey(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
  }

  void Build(const fs::path& dir) {
    // Templates of older script texts and leftovers of interrupted builds go first.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".fdb" || entry.is_directory()) fs::remove_all(entry.path());
    const fs::path work = dir / ("building-" + std::to_string(::getpid()));
    fs::create_directories(work);
    CreateDatabaseFromScript(work / "template.fdb");
    fs::rename(work / "template.fdb", path_);
    fs::remove_all(work);
  }

  fs::path path_;
};

std::string StatusText(const ISC_STATUS* status) {
  std::string text;
  char buffer[1024];
  const ISC_STATUS* cursor = status;
  while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

void AppendUtf8Code(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code == 0x0401) {
    out += '\xA8';
  } else if (code == 0x0451) {
    out += '\xB8';
  } else if (code == 0x2116) {
    out += '\xB9';
  } else if (code == 0x00AB || code == 0x00BB) {
    out += static_cast<char>(code);
  } else if (code >= 0x0410 && code <= 0x044F) {
    out += static_cast<char>(0xC0 + (code - 0x0410));
  } else {
    throw std::runtime_error("character outside Windows-1251: U+" + std::to_string(code));
  }
}

// Output descriptor whose columns all come back as text.
class TextRow {
 public:
  explicit TextRow(short columns)
      : sqlda_(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns < 1 ? 1 : columns)))) {
    if (!sqlda_) throw std::bad_alloc();
    sqlda_->version = SQLDA_VERSION1;
    sqlda_->sqln = columns < 1 ? 1 : columns;
  }
  ~TextRow() { std::free(sqlda_); }
  TextRow(const TextRow&) = delete;
  TextRow& operator=(const TextRow&) = delete;

  XSQLDA* get() { return sqlda_; }

  void Bind() {
    buffers_.assign(static_cast<std::size_t>(sqlda_->sqld), std::vector<char>());
    nulls_.assign(static_cast<std::size_t>(sqlda_->sqld), 0);
    for (short i = 0; i < sqlda_->sqld; ++i) {
      XSQLVAR& var = sqlda_->sqlvar[i];
      if ((var.sqltype & ~1) == SQL_BLOB)
        throw std::runtime_error("cast blob columns to text in test queries");
      var.sqltype = SQL_VARYING + 1;
      var.sqllen = kTextLength;
      var.sqlsubtype = 0;
      buffers_[static_cast<std::size_t>(i)].assign(kTextLength + sizeof(short), 0);
      var.sqldata = buffers_[static_cast<std::size_t>(i)].data();
      var.sqlind = &nulls_[static_cast<std::size_t>(i)];
    }
  }

  Row Values() const {
    Row row;
    for (short i = 0; i < sqlda_->sqld; ++i) {
      const auto index = static_cast<std::size_t>(i);
      if (nulls_[index] != 0) {
        row.emplace_back(std::nullopt);
        continue;
      }
      short length = 0;
      std::memcpy(&length, buffers_[index].data(), sizeof length);
      row.emplace_back(std::string(buffers_[index].data() + sizeof(short),
                                   static_cast<std::size_t>(length)));
    }
    return row;
  }

 private:
  static constexpr short kTextLength = 8000;
  XSQLDA* sqlda_;
  std::vector<std::vector<char>> buffers_;
  std::vector<short> nulls_;
};

class Statement {
 public:
  explicit Statement(isc_db_handle* db) {
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, db, &handle_))
      throw std::runtime_error("allocate statement: " + StatusText(status));
  }
  ~Statement() {
    ISC_STATUS_ARRAY status;
    if (handle_) isc_dsql_free_statement(status, &handle_, DSQL_drop);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  isc_stmt_handle* handle() { return &handle_; }

 private:
  isc_stmt_handle handle_ = 0;
};

}  // namespace

fs::path CreationScriptPath() { return fs::path(qardoa::test::SourcePath(QARDOA_DBUPDATE_SCRIPTS_DIR)) / "ms_3_8_3.sql"; }

int RunProgram(const std::vector<std::string>& argv, std::string& output) {
  if (argv.empty()) throw std::invalid_argument("RunProgram: empty argument vector");
  const fs::path log = MakeTempFolder("qardoa-run-") / "output.txt";
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    fs::remove_all(log.parent_path());
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed for " + argv[0]);
  }
  output = ReadFile(log);
  fs::remove_all(log.parent_path());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// What the update library reports while it creates the template: its error lines and its
// exception lines, for the failure's message.
std::string& CreationErrors() {
  static std::string text;
  return text;
}

extern "C" void CollectCreationErrors(int32_t eventType, int32_t, int32_t level, const qrd_char16* text) {
  if (eventType != 4 || level < 2 || !text) return;
  std::u16string line(text);
  for (const char16_t c : line) CreationErrors() += c < 0x80 ? static_cast<char>(c) : '?';
  CreationErrors() += '\n';
}

std::u16string Utf16Of(const std::string& text) {
  std::u16string out;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) throw std::runtime_error("non-ASCII database path: " + text);
    out += static_cast<char16_t>(c);
  }
  return out;
}

}  // namespace

void CreateDatabaseFromScript(const fs::path& path) {
  // A copy of its own: a test that has the library loaded keeps its instance, callback and
  // task latch to itself. The copy lies beside the original, where the libraries it needs
  // are found, under a name no other process uses.
  const fs::path original = qardoa::test::BuildPath(QARDOA_QRDDBUPDATE_LIBRARY);
  const fs::path copy = original.parent_path() /
                        ("qrddbupdate-copy-" + std::to_string(::getpid()) + ".so");
  fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
  void* library = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  fs::remove(copy);
  if (!library) throw std::runtime_error(std::string("cannot load the update library: ") + ::dlerror());
  const auto setNotification = reinterpret_cast<qrd_SetNotification>(::dlsym(library, "SetNotification"));
  const auto createDBEx = reinterpret_cast<qrd_CreateDBEx>(::dlsym(library, "CreateDBEx"));
  if (!setNotification || !createDBEx) {
    ::dlclose(library);
    throw std::runtime_error("the update library lacks its exports");
  }
  CreationErrors().clear();
  setNotification(&CollectCreationErrors);
  const std::u16string file = Utf16Of(path.string());
  const bool created = createDBEx(u"", file.c_str(), u"", u"", u"SYSDBA", u"masterkey", u"3.8.3", u"", 1203);
  setNotification(nullptr);
  ::dlclose(library);
  if (!created) throw std::runtime_error("CreateDBEx failed:\n" + CreationErrors());
  // A scratch database needs no synchronous writes.
  std::string output;
  const int code = RunProgram({"gfix", "-user", "SYSDBA", "-write", "async", path.string()}, output);
  if (code != 0) throw std::runtime_error("gfix failed (" + std::to_string(code) + "): " + output);
}

std::string Utf8ToCp1251(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0;
    std::size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else {
      throw std::runtime_error("unsupported UTF-8 sequence");
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size()) throw std::runtime_error("truncated UTF-8 sequence");
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) throw std::runtime_error("malformed UTF-8 sequence");
      code = (code << 6) | (next & 0x3F);
    }
    AppendUtf8Code(out, code);
    i += extra + 1;
  }
  return out;
}

const fs::path& TemplateDatabase() {
  static TemplateHolder holder;
  return holder.path();
}

ScratchDatabase::ScratchDatabase() {
  const fs::path& source = TemplateDatabase();
  dir_ = MakeTempFolder("qardoa-schema-test-");
  path_ = dir_ / "test.fdb";
  fs::copy_file(source, path_);
}

ScratchDatabase::~ScratchDatabase() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

Attachment::Attachment(const fs::path& database) {
  std::string dpb;
  dpb += static_cast<char>(isc_dpb_version1);
  const auto add = [&dpb](char tag, const std::string& value) {
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
  };
  add(isc_dpb_user_name, "SYSDBA");
  add(isc_dpb_lc_ctype, "WIN1251");
  ISC_STATUS_ARRAY status;
  const std::string name = database.string();
  isc_attach_database(status, 0, name.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
  Check(status, "attach " + name);
  StartTransaction();
}

Attachment::~Attachment() {
  ISC_STATUS_ARRAY status;
  if (tr_) isc_rollback_transaction(status, &tr_);
  if (db_) isc_detach_database(status, &db_);
}

void Attachment::Check(const ISC_STATUS* status, const std::string& what) const {
  if (status[0] == 1 && status[1] != 0) throw std::runtime_error(what + ": " + StatusText(status));
}

void Attachment::StartTransaction() {
  ISC_STATUS_ARRAY status;
  isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr);
  Check(status, "start transaction");
}

void Attachment::Commit() {
  ISC_STATUS_ARRAY status;
  isc_commit_transaction(status, &tr_);
  Check(status, "commit");
  StartTransaction();
}

std::string Attachment::PrepareError(const std::string& sql) {
  const std::string text = Utf8ToCp1251(sql);
  Statement statement(&db_);
  ISC_STATUS_ARRAY status;
  if (isc_dsql_prepare(status, &tr_, statement.handle(), 0, text.c_str(), SQL_DIALECT_V6, nullptr))
    return StatusText(status);
  return {};
}

void Attachment::Execute(const std::string& sql) {
  const std::string text = Utf8ToCp1251(sql);
  ISC_STATUS_ARRAY status;
  isc_dsql_execute_immediate(status, &db_, &tr_, 0, text.c_str(), SQL_DIALECT_V6, nullptr);
  Check(status, "execute " + sql);
}

std::vector<Row> Attachment::Query(const std::string& sql) {
  const std::string text = Utf8ToCp1251(sql);
  Statement statement(&db_);
  ISC_STATUS_ARRAY status;
  auto row = std::make_unique<TextRow>(1);
  isc_dsql_prepare(status, &tr_, statement.handle(), 0, text.c_str(), SQL_DIALECT_V6, row->get());
  Check(status, "prepare " + sql);
  if (row->get()->sqld > row->get()->sqln) {
    row = std::make_unique<TextRow>(row->get()->sqld);
    isc_dsql_describe(status, statement.handle(), SQL_DIALECT_V6, row->get());
    Check(status, "describe " + sql);
  }
  row->Bind();
  isc_dsql_execute(status, &tr_, statement.handle(), SQL_DIALECT_V6, nullptr);
  Check(status, "execute " + sql);
  std::vector<Row> rows;
  for (;;) {
    const ISC_STATUS fetched = isc_dsql_fetch(status, statement.handle(), SQL_DIALECT_V6, row->get());
    if (fetched == 100) break;
    Check(status, "fetch " + sql);
    rows.push_back(row->Values());
  }
  return rows;
}

std::optional<std::string> Attachment::Scalar(const std::string& sql) {
  const auto rows = Query(sql);
  if (rows.size() != 1 || rows.front().empty())
    throw std::runtime_error("expected one row from " + sql + ", got " + std::to_string(rows.size()));
  return rows.front().front();
}

}  // namespace qardoa::dbup::test
