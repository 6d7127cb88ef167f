// qrd_kernel: the kernel process.
#include <memory>

#include "framework/app/app_runner.h"
#include "framework/base/exceptions.h"
#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/core/startup/kernel_start.h"
#include "kernel/core/stop_request.h"
#include "kernel/dbmodule/db_settings.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/transport/client_links.h"

namespace {

using namespace qardoa;

const krn::TCfg& KernelSettings() {
  static const krn::TCfg defaults;
  TConfig* config = QardoApp::Config();
  const auto* settings = config ? dynamic_cast<const krn::TCfg*>(config->Cfg()) : nullptr;
  return settings ? *settings : defaults;
}

// The kernel's database connection as the configuration's [DB] section gives it.
void TakeDBSettings() {
  const TConfig* config = QardoApp::Config();
  if (config == nullptr) return;
  krn::SetKrnDBSettings({config->DBPath(), config->DBUsername(), config->DBPassword(), config->DBHost()});
}

void OnRun() {
  TakeDBSettings();
  krn::InitKrnNetStuff();
  const std::int32_t result =
      krn::StartKernel(nullptr, nullptr, false, krn::SystemKernelStartEnv(KernelSettings()));
  if (result == krn::kStartOk) {
    krn::FinalStartingProject(nullptr);
    return;
  }
  krn::DoneKrnNetStuff();
  throw EReturnException("Не удалось запустить приложение", krn::StartExitCode(result));
}

void Stop() {
  krn::StopKernel(false);
  krn::DoneKrnNetStuff();
  // A stop asked for on a kernel thread ends with its own code.
  if (const int code = krn::KrnRequestedStopCode(); code >= 0) QardoApp::Halt(code);
}

}  // namespace

int main() {
  krn::ResetKrnTimerStamps(krn::KrnNow());
  krn::SetKrnStopRequestHook([] { QardoApp::RequestStop(); });
  QardoApp::SetIdentity(QardoAIdKernel, "Ядро", "");
  TAppModule module;
  module.OnRun = OnRun;
  module.Stop = Stop;
  module.Cfg = [] { return std::make_unique<krn::TCfg>(); };
  module.InstanceGuid = InstanceGuidOf(QardoAIdKernel);
  QardoApp::Run(module);
}
