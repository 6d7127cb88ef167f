// The data-fix factory: makes the fix object that an update script names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/database/firebird_client.h"

namespace qardoa::dbup {

using TProc_addLog = std::function<void(const std::string& LogText)>;
using TProc_addErr = std::function<void(const std::string& LogText)>;
using TProc_sendSplashData =
    std::function<void(const std::string& FText, std::int32_t ProgressPercent, std::int32_t StepNum)>;

// pending: Data-fix framework and registry
class TFactory {
 public:
  // Reads run in aQuery's transaction, writes in aWriter's; the factory owns neither.
  TFactory(TFbTransaction& aQuery, TFbTransaction& aWriter, TProc_addLog aProcLog,
           TProc_addErr aProcErr, TProc_sendSplashData aProcSplash)
      : fQuery(aQuery),
        fWriter(aWriter),
        faddLog(std::move(aProcLog)),
        faddErr(std::move(aProcErr)),
        fSendSplashData(std::move(aProcSplash)) {}

 private:
  TFbTransaction& fQuery;
  TFbTransaction& fWriter;
  TProc_addLog faddLog;
  TProc_addErr faddErr;
  TProc_sendSplashData fSendSplashData;
};

}  // namespace qardoa::dbup
