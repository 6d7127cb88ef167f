// dbhoist: runs one step of a database update per call; the step's result is the exit
// status, so installers can chain the commands.
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "dbupdate/dbhoist/update_commands.h"
#include "framework/app/app_runner.h"
#include "framework/base/command_line.h"
#include "framework/base/exceptions.h"
#include "framework/system/qardoa_app.h"

namespace {

using namespace qardoa;

constexpr char rsAppTitle[] = "dbhoist";
constexpr char rsAppWelcome[] = "";

std::vector<std::string> Positional;
std::int32_t ExitCode = 0;

// Carries the step's result out of the runner, after OnStop.
struct TDBUpExit {
  std::int32_t Code;
};

void OnInit() { Positional = dbup::PositionalArguments(ProcessArguments()); }

void OnRun() {
  ExitCode = dbup::DBUpDispatch(Positional, ProcessArguments());
  if (ExitCode != 0) throw TDBUpExit{ExitCode};
}

void OnStop() {}

}  // namespace

int main() {
  QardoApp::SetIdentity(QardoAIdDbhoist, rsAppTitle, rsAppWelcome);
  TAppModule module;
  module.Init = OnInit;
  module.OnRun = OnRun;
  module.Stop = OnStop;
  try {
    QardoApp::Instant(module);
  } catch (const TDBUpExit& E) {
    QardoApp::Halt(E.Code);
  } catch (const EReturnException& E) {
    QardoApp::Halt(E.ReturnCode());
  } catch (const std::exception& E) {
    std::cerr << "Exception " << E.what() << std::endl;
    QardoApp::Halt(1);
  }
  QardoApp::Halt(0);
}
