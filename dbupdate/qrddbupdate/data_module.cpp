#include "dbupdate/qrddbupdate/data_module.h"

#include <charconv>
#include <cmath>

#include "dbupdate/qrddbupdate/client_library.h"
#include "dbupdate/qrddbupdate/data_fix_factory.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/base/str_array.h"
#include "framework/database/firebird_database.h"

namespace qardoa::dbup {

namespace {

constexpr const char* kDefaultPort = "3050";
constexpr const char* kPasswordParam = "Password=";

// Without control characters and blanks at either end.
std::string Trim(std::string_view Text) {
  std::size_t Begin = 0;
  std::size_t End = Text.size();
  while (Begin < End && static_cast<unsigned char>(Text[Begin]) <= ' ') ++Begin;
  while (End > Begin && static_cast<unsigned char>(Text[End - 1]) <= ' ') --End;
  return std::string(Text.substr(Begin, End - Begin));
}

std::string LowerAscii(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Text;
}

bool IsLoopbackName(const std::string& Host) { return Host == "localhost" || Host == "127.0.0.1"; }

// A connection parameter as it may be shown: the password's value masked.
std::string Shown(const std::string& Param) {
  if (Param.rfind(kPasswordParam, 0) == 0) return std::string(kPasswordParam) + PasswordMask;
  return Param;
}

std::uint16_t ParsePort(const std::string& Text) {
  unsigned Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  if (Ec != std::errc() || Ptr != End || Value == 0 || Value > 65535)
    throw Exception("Invalid port \"" + Text + "\"");
  return static_cast<std::uint16_t>(Value);
}

}  // namespace

TDM1::TDM1()
    : fFactory(std::make_unique<TFactory>(TFixInputs{
          DB1, Transaction, TransactionW, [](const std::string& Text) { LogInfo(Text); },
          [](const std::string& Text) { LogError(Text); },
          [](const std::string& Text, std::int32_t Percent, std::int32_t Step) {
            SendSplashData(Text, Percent, Step);
          }})) {
  FDScript1.CharacterSet = "WIN1251";
  const auto Progress = [this](std::int64_t TotalJobSize, double TotalPct10Done) {
    FDScript1Progress(TotalJobSize, TotalPct10Done);
  };
  FDScript1.OnProgress = Progress;
  FDScript2.OnProgress = Progress;
}

TDM1::~TDM1() = default;

bool TDM1::SplitPathToDB(const std::string& PathToDB, std::string& Host, std::string& Path,
                         std::string& Port) {
  Host.clear();
  Path.clear();
  Port.clear();
  if (PathToDB.empty()) return false;
  const std::size_t Colon = PathToDB.find(':');
  if (Colon == std::string::npos) {
    Host = "localhost";
    Port = kDefaultPort;
    Path = PathToDB;
    return true;
  }
  Path = PathToDB.substr(Colon + 1);
  const std::string HostPart = PathToDB.substr(0, Colon);
  const std::size_t Slash = HostPart.find('/');
  if (Slash == std::string::npos) {
    Host = HostPart;
    Port = kDefaultPort;
  } else {
    Host = HostPart.substr(0, Slash);
    Port = HostPart.substr(Slash + 1);
  }
  return true;
}

void TDM1::FillDatabaseInfo(const TConnectionArgs& Args) noexcept {
  try {
    FDB_SERVER_NAME = Args.HostName;
    FDB_PATH = Args.PathToDB;
    FDB_Server_binaries = Args.PathToServerBinaries;
    FDB_USER = Args.UserName;
    FDB_PASSWORD = Args.Password;
    FDB_PORT = Args.DB_PORT.empty() ? kDefaultPort : Args.DB_PORT;

    DB1.Close();
    fParams.clear();
    UpdateDBServerParams(FDB_Server_binaries);

    fParams = {"DriverID=FB",
               "Port=" + FDB_PORT,
               "Database=" + FDB_PATH,
               "Server=" + FDB_SERVER_NAME,
               "OSAuthent=No",
               "Pooled=False",
               "User_Name=" + FDB_USER,
               kPasswordParam + FDB_PASSWORD,
               "CharacterSet=UTF8"};
    FDScript2.CharacterSet = "UTF8";
    for (const std::string& Param : fParams) LogDebug(Trim(Shown(Param)));
  } catch (...) {
    LogException("TCommonData.FillDatabaseInfo: " + ErrorMessage(std::current_exception()));
  }
}

TFbConnectParams TDM1::OpenParams() const {
  TFbConnectParams Params;
  Params.Database = FDB_PATH;
  Params.Host = FDB_SERVER_NAME;
  Params.Port = ParsePort(FDB_PORT);
  Params.UserName = FDB_USER;
  Params.Password = FDB_PASSWORD;
  Params.CharacterSet = "UTF8";
  return Params;
}

bool TDM1::ConnectDB(const TConnectionArgs& Args, std::string& ErrorText) noexcept {
  ErrorText.clear();
  try {
    FillDatabaseInfo(Args);
    std::string Lines = "Параметры БД: \n";
    for (const std::string& Param : fParams) Lines += "    \"" + Shown(Param) + "\"\n";
    LogInfo(Lines);
    DB1 = TFbAttachment::Open(OpenParams());
    return DB1.Connected();
  } catch (...) {
    try {
      ErrorText = "Error:  \"" + ErrorMessage(std::current_exception()) + "\"";
    } catch (...) {
      // no memory for the text: the failure itself is the answer
    }
    return false;
  }
}

void TDM1::ClearConnection() noexcept {
  try {
    DB1.Close();
  } catch (...) {
    // a connection that never opened has nothing to close
  }
  fParams.clear();
}

bool TDM1::IsConnectedTo(const TConnectionArgs& Args) const noexcept {
  const std::string_view Port =
      Args.DB_PORT.empty() ? std::string_view(kDefaultPort) : std::string_view(Args.DB_PORT);
  // The user name is not case-sensitive, the password is: a connection opened with one
  // password never serves a caller with another.
  return FDB_SERVER_NAME == Args.HostName && FDB_PATH == Args.PathToDB && FDB_PORT == Port &&
         !fParams.empty() && SameTextAscii(FDB_USER, Args.UserName) &&
         FDB_PASSWORD == Args.Password && DB1.Connected();
}

bool TDM1::DisconnectDB() noexcept {
  LogInfo("Отключаемся от базы данных...");
  try {
    DB1.Close();
    const bool Closed = !DB1.Connected();
    if (Closed) LogInfo("-> База данных отключена.");
    return Closed;
  } catch (...) {
    LogInfo("-> База данных НЕ ОТКЛЮЧЕНА.");
    return false;
  }
}

bool TDM1::CheckDataBase(const std::string& PathToDB) noexcept {
  try {
    if (!FDB_SERVER_NAME.empty()) return IsLoopbackName(LowerAscii(FDB_SERVER_NAME));
    const std::string Path = Trim(PathToDB);
    const std::size_t Colon = Path.find(':');
    // No host at all is the embedded engine, on this computer.
    if (Colon == std::string::npos) return true;
    return IsLoopbackName(Trim(std::string_view(Path).substr(0, Colon)));
  } catch (...) {
    LogException("TCommonData.CheckDataBase: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

bool TDM1::GetServerVersions(std::string& EngineVersion, std::string& ODS) noexcept {
  EngineVersion.clear();
  ODS.clear();
  try {
    Transaction = DB1.StartTransaction();
    {
      TFbResultSet Set =
          Transaction.Open("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
      EngineVersion = Set.Field(0).AsString();
    }
    {
      TFbResultSet Set =
          Transaction.Open("select mon$ods_major || '.' || mon$ods_minor from mon$database");
      ODS = Set.Field(0).AsString();
    }
    Transaction.Commit();
    return true;
  } catch (...) {
    try {
      if (Transaction.Active()) Transaction.Rollback();
    } catch (...) {
      // the connection is gone: its transaction went with it
    }
    return false;
  }
}

void TDM1::UpdateDBServerParams(const std::string& PathToDBS_Bin) {
  fClientLibraryFolder = FindClientLibraryFolder(PathToDBS_Bin);
  if (!fClientLibraryFolder.empty()) AFirebird::SetServerHome(fClientLibraryFolder);
}

void TDM1::FDScript1Progress(std::int64_t TotalJobSize, double TotalPct10Done) noexcept {
  if (!FDoSendProgress || TotalJobSize <= 0) return;
  SendSplashData("Применение главного скрипта БД ",
                 static_cast<std::int32_t>(std::lround(TotalPct10Done * 10)), 12);
}

}  // namespace qardoa::dbup
