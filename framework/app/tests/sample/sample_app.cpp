// A small framework program that the runner tests start as a real process. It runs
// through QardoApp::Run like the system's programs; the environment chooses how its
// hooks behave:
//   QARDOA_SAMPLE_ONRUN   "return5": App.OnRun raises EReturnException with 5;
//                         "raise":   App.OnRun raises an ordinary exception;
//                         "worker7": a worker thread reports a fatal error with code 7
//                                    while the program runs;
//   QARDOA_SAMPLE_CONFIG  "raise":   its settings raise while the configuration loads;
//   QARDOA_SAMPLE_INSTANT "1":       it starts through Instant, as a one-shot tool.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "framework/app/app_runner.h"
#include "framework/base/param_str_list.h"
#include "framework/base/root_services.h"
#include "framework/config/cfg.h"
#include "framework/config/properties.h"
#include "framework/system/app_log.h"

namespace {

using namespace qardoa;

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

class TSampleCfg : public TCfg {
 public:
  TSampleCfg() : TCfg(1) {
    fProperties->Put("sample", TPropertiesGroupGetter([this](TPropertiesParams& P, bool&) {
                       P.Put("Greeting", fGreeting);
                     }),
                     TPropertiesGroupSetter([this](TPropertiesParams& P) {
                       bool flag = true;
                       fGreeting = P.ReadString("Greeting", fGreeting, flag);
                       return flag;
                     }));
  }

  void ToStrings(TParamStrList& Params) override {
    Params.AddGroup("Образец");
    Params.AddParam("Приветствие", fGreeting);
  }

  void OnCommonLoaded(bool, TPropertiesFile&) override {
    if (Env("QARDOA_SAMPLE_CONFIG") == "raise") throw Exception("sample settings refused");
  }

 private:
  std::string fGreeting = "hello";
};

void OnRun() {
  const std::string mode = Env("QARDOA_SAMPLE_ONRUN");
  if (mode == "return5") throw EReturnException("sample return", 5);
  if (mode == "raise") throw Exception("sample failure");
  if (mode == "worker7") {
    std::thread([] {
      WriteFatal(EReturnException("worker gave up", 7), "SampleWorker", "");
    }).detach();
  }
  if (TLog* log = TLog::Current()) log->Info("sample running");
}

void Stop() {
  if (TLog* log = TLog::Current()) log->Info("sample stopped");
}

}  // namespace

int main() {
  QardoApp::SetIdentity(403, "Образец", "Добро пожаловать");
  TAppModule module;
  module.OnRun = OnRun;
  module.Stop = Stop;
  module.Cfg = [] { return std::make_unique<TSampleCfg>(); };
  if (Env("QARDOA_SAMPLE_INSTANT") == "1") {
    try {
      QardoApp::Instant(module);
    } catch (const EReturnException& E) {
      QardoApp::Halt(E.ReturnCode());
    }
  }
  module.InstanceGuid = "{5A3F0C1E-2B7D-4E8A-9C61-0D4B7F2E9A13}";
  QardoApp::Run(module);
}
