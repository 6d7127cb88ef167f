// A data fix: a change of stored data that plain SQL cannot make, named by its key in an
// update script, run once per database by patchDB and recorded by its version in
// UPDATE_FLAGS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/database/firebird_client.h"
#include "framework/text/integers.h"

namespace qardoa::dbup {

using TProc_addLog = std::function<void(const std::string& LogText)>;
using TProc_addErr = std::function<void(const std::string& LogText)>;
using TProc_sendSplashData =
    std::function<void(const std::string& FText, std::int32_t ProgressPercent, std::int32_t StepNum)>;

// What every fix and the registry are made with: the connection, the reading and the
// writing transaction of the data module, and its log and progress procedures (the
// progress one may be empty). None of them is owned.
struct TFixInputs {
  TFbAttachment& Connection;
  TFbTransaction& Query;
  TFbTransaction& Writer;
  TProc_addLog addLog;
  TProc_addErr addErr;
  TProc_sendSplashData sendSplashData;
};

class TAbstractProduct {
 public:
  explicit TAbstractProduct(const TFixInputs& Inputs) : fIn(Inputs) {}
  virtual ~TAbstractProduct() = default;
  TAbstractProduct(const TAbstractProduct&) = delete;
  TAbstractProduct& operator=(const TAbstractProduct&) = delete;

  virtual std::string ClassName() const = 0;
  // Fills fContainer; false when it failed.
  virtual bool initContainerHw() = 0;
  virtual std::string getDescription() const = 0;
  // The fix's version, unique per fix: the number of its UPDATE_FLAGS row.
  virtual std::int32_t getVerApp() const = 0;
  virtual bool execChanges(std::int32_t aCurPercent) = 0;

  // Runs the fix unless it is recorded (aHandExecute: run anyway, record nothing); commits
  // what it did, also when it fails. Never raises.
  bool patchDB(std::int32_t aCurPercent, bool aHandExecute) noexcept;
  std::int32_t getCountChanges() const noexcept { return cntChange; }

  // The fix has its UPDATE_FLAGS row.
  bool IsFix();
  // Progress after row Step (Step 0: the caller's position aCurPercent), sent only at whole
  // tens of percent.
  void UpdateSplash(std::int32_t Step, std::int32_t aCurPercent);
  // Sets the progress step for Count rows.
  void setProgressStep(std::int32_t Count);

 protected:
  TFixInputs fIn;
  std::int32_t onePercent = 0;
  std::int32_t multer = 0;
  std::int32_t cntChange = 0;
  TIntegers fContainer;
};

// The items in decimal joined by commas ("602,603,605"), for "in (%s)" clauses.
struct TIntContainerHelper {
  static std::string toString(const TIntegers& Items);
};

// A fix whose change is not built yet: it names itself, and its run fails with its error
// line, so it is never recorded.
struct TPendingFixClass {
  const char* Name;
  std::int32_t Version;
  const char* Description;
};

class TPendingFix : public TAbstractProduct {
 public:
  TPendingFix(const TPendingFixClass& Class, const TFixInputs& Inputs)
      : TAbstractProduct(Inputs), fClass(Class) {}
  std::string ClassName() const override { return fClass.Name; }
  bool initContainerHw() override { return true; }
  std::string getDescription() const override { return fClass.Description; }
  std::int32_t getVerApp() const override { return fClass.Version; }
  bool execChanges(std::int32_t aCurPercent) override;

 private:
  const TPendingFixClass& fClass;
};

}  // namespace qardoa::dbup
