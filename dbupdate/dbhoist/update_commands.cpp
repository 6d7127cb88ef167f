#include "dbupdate/dbhoist/update_commands.h"

#include <charconv>
#include <functional>

#include "dbupdate/dbhoist/update_steps.h"
#include "framework/app/console.h"
#include "framework/base/bundle_info.h"
#include "framework/base/command_line.h"
#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "framework/database/qrddbupdate.h"
#include "framework/system/app_log.h"

namespace qardoa::dbup {

namespace {

constexpr char rsAppBadParams[] = "Неверные входные параметры, ожидаются: %s";
constexpr char rsAppUnknownMode[] = "Неизвестная команда: %s";
constexpr char rsAppAvailableModes[] = "Доступные команды: %s";

constexpr char UsageConnection[] = "(dbhost, dbpath, dbport, dbusername, dbpassword, appver, dbver, output)";

// The values of one command line, as the forms fill them.
struct TDBUpValues {
  std::string dbhost, dbpath, dbport, dbusername, dbpassword;
  std::string appver;
  std::int32_t dbver = DBUpDefaultDbver;
  std::string output;
  std::string srcfile, dstfile;
};

std::int32_t ToDbver(const std::string& Text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || end != Text.data() + Text.size() || Text.empty())
    throw EConvertError(Format("'%s' is not a valid integer value", Text));
  return value;
}

void RunLine(const std::string& Text) {
  if (TLog* log = TLog::Current()) log->Info("RUN " + Text);
}

void Warn(const std::string& Text) {
  if (TLog* log = TLog::Current()) log->Warn(Text);
}

// The five connection values from position 1 on.
void TakeConnection(const std::vector<std::string>& P, TDBUpValues& V) {
  V.dbhost = P[1];
  V.dbpath = P[2];
  V.dbport = P[3];
  V.dbusername = P[4];
  V.dbpassword = P[5];
}

// "\"h\",\"p\",\"port\",\"u\",\"<mask>\""
std::string ConnectionText(const TDBUpValues& V) {
  return Format("\"%s\",\"%s\",\"%s\",\"%s\",\"%s\"", V.dbhost, V.dbpath, V.dbport, V.dbusername,
                DBUpPasswordMask);
}

// dbver and appver as the form gave them: defaults in brackets.
std::string VersionText(bool GivenDbver, bool GivenAppver, const TDBUpValues& V) {
  if (!GivenDbver) return Format("[%d,\"%s\"]", V.dbver, V.appver);
  if (!GivenAppver) return Format("%d,[\"%s\"]", V.dbver, V.appver);
  return Format("%d,\"%s\"", V.dbver, V.appver);
}

using TStepForm = std::function<std::int32_t(const std::vector<std::string>& P, TDBUpValues& V)>;

// doit and make share their forms: 0 to 2 values on the configured connection, 5 to 7 on a
// given one.
std::int32_t RunUpdateLike(const std::vector<std::string>& P, TDBUpValues& V, const char* Name,
                           bool& Fits) {
  const std::size_t count = P.size() - 1;
  Fits = true;
  if (count <= 2) {
    if (count >= 1) V.dbver = ToDbver(P[1]);
    if (count >= 2) V.appver = P[2];
    RunLine(Format("%s(%s)", Name, VersionText(count >= 1, count >= 2, V)));
    return std::string_view(Name) == "DBUpDoitExecute" ? DBUpDoitExecute(V.dbver, V.appver, {})
                                                       : DBUpMakeExecute(V.dbver, V.appver, {});
  }
  if (count >= 5 && count <= 7) {
    TakeConnection(P, V);
    if (count >= 6) V.dbver = ToDbver(P[6]);
    if (count >= 7) V.appver = P[7];
    RunLine(Format("%s(%s,%s)", Name, ConnectionText(V), VersionText(count >= 6, count >= 7, V)));
    if (std::string_view(Name) == "DBUpDoitExecute")
      return DBUpDoitExecute(V.dbhost, V.dbpath, V.dbport, V.dbusername, V.dbpassword, V.dbver,
                             V.appver);
    return DBUpMakeExecute(V.dbhost, V.dbpath, V.dbport, V.dbusername, V.dbpassword, V.dbver,
                           V.appver);
  }
  Fits = false;
  return 0;
}

std::int32_t RunConfget(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  Fits = P.size() <= 2;
  if (!Fits) return 0;
  if (P.size() == 2) {
    V.output = P[1];
    RunLine(Format("DBUpConfgetExecute(\"%s\")", V.output));
  } else {
    RunLine("DBUpConfgetExecute()");
  }
  return DBUpConfgetExecute(V.output);
}

std::int32_t RunDoit(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  return RunUpdateLike(P, V, "DBUpDoitExecute", Fits);
}

std::int32_t RunMake(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  return RunUpdateLike(P, V, "DBUpMakeExecute", Fits);
}

std::int32_t RunCheckout(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  const std::size_t count = P.size() - 1;
  Fits = true;
  switch (count) {
    case 1:
      V.output = P[1];
      RunLine(Format("DBUpCheckoutExecute([\"%s\"],\"%s\")", V.appver, V.output));
      return DBUpCheckoutExecute(V.appver, V.output, {});
    case 2:
    case 3:
      V.appver = P[1];
      V.output = P[2];
      if (count == 3) {
        V.dbpath = P[3];
        RunLine(Format("DBUpCheckoutExecute(\"%s\",\"%s\",\"%s\")", V.appver, V.output, V.dbpath));
      } else {
        RunLine(Format("DBUpCheckoutExecute(\"%s\",\"%s\")", V.appver, V.output));
      }
      return DBUpCheckoutExecute(V.appver, V.output, V.dbpath);
    case 7:
      V.appver = P[1];
      V.output = P[2];
      V.dbhost = P[3];
      V.dbpath = P[4];
      V.dbport = P[5];
      V.dbusername = P[6];
      V.dbpassword = P[7];
      RunLine(Format("DBUpCheckoutExecute(%s,\"%s\",\"%s\")", ConnectionText(V), V.appver,
                     V.output));
      return DBUpCheckoutExecute(V.dbhost, V.dbpath, V.dbport, V.dbusername, V.dbpassword,
                                 V.appver, V.output);
    default:
      Fits = false;
      return 0;
  }
}

std::int32_t RunDryRun(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  const std::size_t count = P.size() - 1;
  Fits = count >= 5 && count <= 7;
  if (!Fits) return 0;
  TakeConnection(P, V);
  if (count >= 6) V.dbver = ToDbver(P[6]);
  if (count >= 7) V.appver = P[7];
  RunLine(Format("DBUpDryRunExecute(%s,%s)", ConnectionText(V),
                 VersionText(count >= 6, count >= 7, V)));
  return DBUpDryRunExecute(V.dbhost, V.dbpath, V.dbport, V.dbusername, V.dbpassword, V.dbver,
                           V.appver);
}

std::int32_t RunCopyUpdate(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  const std::size_t count = P.size() - 1;
  Fits = count >= 6 && count <= 8;
  if (!Fits) return 0;
  TakeConnection(P, V);
  V.output = P[6];
  if (count >= 7) V.dbver = ToDbver(P[7]);
  if (count >= 8) V.appver = P[8];
  RunLine(Format("DBUpCopyUpdateExecute(%s,\"%s\",%s)", ConnectionText(V), V.output,
                 VersionText(count >= 7, count >= 8, V)));
  return DBUpCopyUpdateExecute(V.dbhost, V.dbpath, V.dbport, V.dbusername, V.dbpassword,
                               V.output, V.dbver, V.appver);
}

std::int32_t RunSwapCommit(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits) {
  Fits = P.size() == 4;
  if (!Fits) return 0;
  V.srcfile = P[1];
  V.dstfile = P[2];
  V.output = P[3];
  RunLine(Format("DBUpSwapCommitExecute(\"%s\",\"%s\",\"%s\")", V.srcfile, V.dstfile, V.output));
  return DBUpSwapCommitExecute(V.srcfile, V.dstfile, V.output);
}

struct TDBUpCommand {
  const char* Name;
  const char* Usage;
  std::int32_t (*Run)(const std::vector<std::string>& P, TDBUpValues& V, bool& Fits);
};

// In the order the commands are compared.
constexpr TDBUpCommand Commands[] = {
    {"dbup.confget", "(output)", RunConfget},
    {"dbup.doit", UsageConnection, RunDoit},
    {"dbup.make", UsageConnection, RunMake},
    {"dbup.checkout",
     "(appver, output) | (appver, output, dbpath) | (appver, output, dbhost, dbpath, dbport, "
     "dbusername, dbpassword)",
     RunCheckout},
    {"dbup.dry-run", "(dbhost, dbpath, dbport, dbusername, dbpassword, appver, dbver)", RunDryRun},
    {"dbup.copy-update", UsageConnection, RunCopyUpdate},
    {"dbup.swap-commit", "(srcfile, dstfile, output)", RunSwapCommit},
};

std::int32_t RunCommand(const std::vector<std::string>& Positional) {
  for (const auto& command : Commands) {
    if (Positional[0] != command.Name) continue;
    TDBUpValues values;
    values.appver = BundleInfo::Version(false);
    bool fits = false;
    const std::int32_t result = command.Run(Positional, values, fits);
    if (!fits) {
      Warn(Format(rsAppBadParams, command.Usage));
      return 0;
    }
    return result;
  }
  Warn(Format(rsAppUnknownMode, Positional[0]));
  return 0;
}

}  // namespace

std::vector<std::string> PositionalArguments(const std::vector<std::string>& Args) {
  std::vector<std::string> positional;
  for (const auto& arg : Args) {
    if (!arg.empty() && arg[0] != '-') positional.push_back(arg);
  }
  return positional;
}

std::int32_t DBUpDispatch(const std::vector<std::string>& Positional,
                          const std::vector<std::string>& Args) {
  std::int32_t code = 0;
  if (Positional.empty()) {
    ConsoleWriteLn(Format(rsAppAvailableModes,
                          "dbup.doit, dbup.make, dbup.checkout, dbup.dry-run, dbup.copy-update, "
                          "dbup.swap-commit"));
  } else {
    if (TLog* log = TLog::Current()) {
      SetNotifyLogger(log->New(QrddbupdateLogName));
      // quiet until copy-update lets the library's lines in
      TLog::Mute(QrddbupdateLogName, LoggerMuteFull);
    }
    code = RunCommand(Positional);
  }
  if (HasSwitch(Args, "skipnlo") && code == dbupNotLocal) code = dbupSuccess;
  if (HasSwitch(Args, "stdec") && !Positional.empty() && Positional[0].starts_with("dbup.")) {
    if (code == dbupSuccess) {
      code = 0;
    } else if (code == 0) {
      code = -1;
    }
  }
  return code;
}

}  // namespace qardoa::dbup
