// TCfg: the contract between the framework's configuration object and a program's own
// settings. A program with settings derives its settings class from TCfg: its constructor
// sets the defaults, creates fProperties with the program's version and registers the
// parameter groups; the hooks below are called by TConfig (config.h), which owns the one
// instance and creates it through the program's factory once the file path is settled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/config/properties.h"

namespace qardoa {

class TDeprecatedConfig;
class TParamStrList;

class TCfg {
 public:
  virtual ~TCfg() = default;
  TCfg(const TCfg&) = delete;
  TCfg& operator=(const TCfg&) = delete;

  TProperties& Properties() noexcept { return *fProperties; }

  // Appends the program's groups and values to a configuration listing; password keys
  // show PasswordMask (app_log.h).
  virtual void ToStrings(TParamStrList& Params) = 0;
  // After the common sections were read, also when initialising; ADatabaseIsLocal tells
  // whether the database server named in the file is this computer.
  virtual void OnCommonLoaded(bool ADatabaseIsLocal, TPropertiesFile& propsfile);
  // Whether the file holds the program's section in the current layout; otherwise the
  // old layout is migrated. By default: the program's (version) section exists.
  virtual bool SectionInCurrentLayout(TPropertiesFile& propsfile, const std::string& Section);
  // The file has no section for the program: take over its settings of the old layout.
  // True when the old layout held them.
  virtual bool OnMigrate(TDeprecatedConfig& AOld);
  // After the program's section was loaded.
  virtual void OnProgramLoaded();
  // At the end of every save, inside the save lock.
  virtual void OnSaved();

 protected:
  // Creates fProperties with Version (1 or more selects a versioned subsection).
  explicit TCfg(std::int32_t Version) : fProperties(std::make_unique<TProperties>(Version)) {}

  std::unique_ptr<TProperties> fProperties;
};

}  // namespace qardoa
