// TConfig: the configuration object of a framework program. It settles where the main
// configuration file is ("/etc/orvex/qardoa/qardoa.conf", or the path the runner is
// given), reads the common sections that the programs share (LOGS always; DB with
// FIREBIRD, KRN and DBMGR as the program uses them), and loads, initialises, migrates and
// saves the program's own settings (TCfg, cfg.h) in the section named after the program.
//
// The runner creates one per process and keeps it to the end. Load runs on the main or the
// console thread; other threads only read the properties, which are guarded for that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "framework/base/command_line.h"
#include "framework/config/cfg.h"
#include "framework/config/deprecated_config.h"
#include "framework/config/properties_file.h"
#include "framework/system/qardoa_app.h"

namespace qardoa {

class TParamStrList;

// The common groups a program reads besides LOGS; fixed per program when it is built.
enum TConfigGroup : std::uint8_t {
  cgDB = 1,     // DB and FIREBIRD
  cgKRN = 2,    // the kernel's address
  cgDBMGR = 4,  // the database manager's address
};
using TConfigGroups = std::uint8_t;

// The groups of the system's programs: the kernel and dbhoist DB, replicator all, rekon KRN.
TConfigGroups ConfigGroupsOf(HQardoAId Code);

// Creates the program's settings; empty for a program without settings of its own.
using TCfgFactory = std::function<std::unique_ptr<TCfg>()>;

inline constexpr std::string_view ConfigFileName = "qardoa.conf";

class TConfig {
 public:
  // Path: the file, or a folder that gets "qardoa.conf"; empty means the working folder.
  // Reads LOGS (creating the file when missing) and starts the application log.
  TConfig(std::string Path, TConfigGroups Groups, TCfgFactory Factory,
          std::vector<std::string> Args = ProcessArguments());
  ~TConfig();
  TConfig(const TConfig&) = delete;
  TConfig& operator=(const TConfig&) = delete;

  // Reads the configuration; with AInitOnly initialises the file instead. False: the
  // program's settings were just converted from the old layout and written, and the
  // program should stop so that an administrator can check them.
  bool Load(bool AInitOnly);
  // Writes the program's settings, into propsfile or into a file opened for the call.
  void Save(TPropertiesFile* propsfile = nullptr);
  // Appends the configuration listing.
  void AsStrings(TParamStrList& Params);
  // The object lives to the end of the process: always raises EIllegalInvocationException.
  [[noreturn]] void Free();

  // The program's settings, none for a program without them.
  TCfg* Cfg() noexcept { return fCfg.get(); }
  TProperties* Properties() noexcept { return fCfg ? &fCfg->Properties() : nullptr; }
  TConfigGroups Groups() const noexcept { return fGroups; }

  std::string Path() const;
  bool Inited() const;
  std::string Hostname() const;
  std::string LogPath() const;
  std::int32_t LogLimitSize() const;
  std::int32_t LogLimitAge() const;
  std::string DBPath() const;
  std::string DBHost() const;
  std::int32_t DBPort() const;
  std::string DBUsername() const;
  std::string DBPassword() const;
  std::string FirebirdBindir() const;
  std::string KernelHost() const;
  std::int32_t KernelPort() const;
  std::string DbmgrHost() const;
  std::int32_t DbmgrPort() const;
  std::int32_t DbmgrWeb() const;

 private:
  struct TCommon {
    std::string fDBPath;
    bool f_DBPath = false;
    std::string fDBHost;
    std::int32_t fDBPort = 0;
    std::string fDBUsername;
    std::string fDBPassword;
    std::string fFirebirdBindir;
    std::string fKernelHost;
    std::int32_t fKernelPort = 0;
    std::string fDbmgrHost;
    std::int32_t fDbmgrPort = 0;
    std::int32_t fDbmgrWeb = 0;
  };

  void SettlePath(std::string Path);
  void ReadLogs();
  void ReadCommon(TPropertiesFile& propsfile, bool InitOnly);
  bool LoadProgram(TPropertiesFile& propsfile, bool AInitOnly);

  std::mutex fSaveSync;
  mutable std::shared_mutex fFieldLock;
  const TConfigGroups fGroups;
  const std::vector<std::string> fArgs;
  std::unique_ptr<TCfg> fCfg;
  std::string fPath;
  bool fInited = false;
  std::string fHostname;
  std::string fLogPath;
  std::int32_t fLogLimitSize = 0;
  std::int32_t fLogLimitAge = 0;
  TCommon fCommon;
  bool fPasswordWarned = false;
};

}  // namespace qardoa
