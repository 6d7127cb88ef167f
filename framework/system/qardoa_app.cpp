#include "framework/system/qardoa_app.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "framework/base/bundle_info.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/log/logger.h"
#include "framework/system/system_utils.h"
#include "framework/text/conversions.h"

namespace qardoa {

namespace {

struct TAppName {
  std::int16_t Code;
  const char* ShortName;  // nullptr: written as "#<code>"
  const char* Title;      // nullptr: no title
};

// The programs of the system and the companion programs that connect to it.
constexpr TAppName AppNames[] = {
    {1, "operator", "АРМ оператора"},
    {4, nullptr, "АРМ дежурного"},
    {7, "replicator", "Репликатор"},
    {8, "configurator", "Конфигуратор"},
    {11, "kernel", "Dadi"},
    {12, nullptr, "АРМ администратора"},
    {13, "monitor", "Монитор ядра"},
    {14, nullptr, "АРМ отчетов"},
    {15, "stats", "Статистика"},
    {16, nullptr, "АРМ картографии"},
    {19, "rekon", "Сервер архивов и отчетов"},
    {20, "web", "Веб-интерфейс"},
    {24, nullptr, "Мобильный АРМ"},
    {25, nullptr, "АРМ группы реагирования"},
    {26, nullptr, "АРМ техника"},
    {31, nullptr, "Шлюз событий"},
    {32, "webstats", "Веб-статистика"},
    {33, "mobile", "Мобильный клиент"},
    {99, nullptr, "Служебная утилита"},
    {401, nullptr, nullptr},
    {403, "tester", nullptr},
    {430, "dbhoist", nullptr},
    {431, "dbtool", nullptr},
};

constexpr std::int16_t WebCode = 20;
constexpr char WebTitleForClients[] = "Веб-интерфейс инженера";

// Short names that FromText reads: the main programs and five companions.
constexpr std::int16_t ReadableCodes[] = {11, 7, 19, 20, 1, 8, 15, 13};

constexpr mode_t CacheFolderMode = 0775;

const TAppName* FindApp(std::int16_t Code) {
  for (const auto& app : AppNames)
    if (app.Code == Code) return &app;
  return nullptr;
}

struct TAppState {
  std::mutex Lock;
  HQardoAId Code;
  std::string Title;
  std::string Welcome;
  std::string ModeText;
};

TAppState& State() {
  static auto* state = new TAppState;
  return *state;
}

TDateTime& LoadTimeValue() {
  static TDateTime value = Now();
  return value;
}

// Module start: the load time.
const bool LoadTimeTaken = [] {
  LoadTimeValue();
  return true;
}();

}  // namespace

// ---- HQardoAId ----

bool HQardoAId::IsValid() const { return FindApp(fValue) != nullptr; }

std::string HQardoAId::ToString() const {
  const TAppName* app = FindApp(fValue);
  if (app && app->ShortName) return app->ShortName;
  return "#" + std::to_string(fValue);
}

std::string HQardoAId::Alias() const { return fValue == 0 ? "unknown" : "qrd_" + ToString(); }

std::string HQardoAId::Title() const {
  const TAppName* app = FindApp(fValue);
  return app && app->Title ? app->Title : "";
}

std::string HQardoAId::TitleForClients() const {
  return fValue == WebCode ? WebTitleForClients : Title();
}

HQardoAId HQardoAId::FromText(std::string_view Text) {
  if (!Text.empty() && Text[0] == '#') {
    const std::string_view number = Text.substr(1);
    const std::int32_t a = StrToIntOrDefault(number, 0);
    if (a != StrToIntOrDefault(number, 1))
      throw EConvertError(Format("'%s' is not a valid integer value", number));
    return HQardoAId(static_cast<std::int16_t>(a));
  }
  for (const std::int16_t code : ReadableCodes)
    if (Text == FindApp(code)->ShortName) return HQardoAId(code);
  return HQardoAId();
}

// ---- HQardoAIds ----

void HQardoAIds::Append(HQardoAId Code, bool AllowDuplicates) {
  if (!AllowDuplicates && Contains(Code)) return;
  fCodes.push_back(Code);
}

bool HQardoAIds::Contains(HQardoAId Code) const {
  return std::any_of(fCodes.begin(), fCodes.end(),
                     [Code](HQardoAId c) { return c.fValue == Code.fValue; });
}

std::string FormatBuildText(std::string_view Timestamp, std::string_view Build,
                            std::string_view Spec) {
  std::string text = std::string(Timestamp) + std::string(Build);
  if (!Spec.empty()) text += "@" + std::string(Spec);
  return text;
}

// ---- QardoApp ----

void QardoApp::SetIdentity(HQardoAId Code, std::string Title, std::string Welcome) {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  state.Code = Code;
  state.Title = std::move(Title);
  state.Welcome = std::move(Welcome);
}

HQardoAId QardoApp::Code() {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  return state.Code;
}

std::string QardoApp::Title() {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  return state.Title;
}

std::string QardoApp::Welcome() {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  return state.Welcome;
}

std::string QardoApp::ModeText() {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  return state.ModeText;
}

void QardoApp::SetModeText(std::string Text) {
  auto& state = State();
  std::lock_guard lock(state.Lock);
  state.ModeText = std::move(Text);
}

TDateTime QardoApp::LoadTime() { return LoadTimeValue(); }

std::string QardoApp::Name() { return Code().ToString(); }

std::string QardoApp::Alias() { return Code().Alias(); }

std::string QardoApp::Version(TQardoAVersionFormat AFormat) {
  if (AFormat == qrdavfFull) return BundleInfo::Version(true);
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  return Format("%d.%d.%d", major, minor, release);
}

std::string QardoApp::Build() {
  return FormatBuildText(BundleInfo::BuildTimestamp(), BundleInfo::Build(),
                         BundleInfo::BuildSpec());
}

std::string QardoApp::Info(bool Service) {
  if (Service) return Format("#%d %s/%s/%s", Code().fValue, Name(), Version(), Build());
  return Format("%s %s", Title(), Version());
}

std::string QardoApp::Session() {
  return Format("%s#%u %s@%s(%s)", ModeText(), static_cast<std::uint32_t>(GetPid()),
                GetUserName() + ":" + GetGroupName(), ComputerName(), ComputerIpStr());
}

std::string QardoApp::Environment() {
  utsname un {};
  if (::uname(&un) != 0) return Format("%s %s (Version %d.%d.%d)", "Linux", "", 0, 0, 0);
  int major = 0, minor = 0, patch = 0;
  std::sscanf(un.release, "%d.%d.%d", &major, &minor, &patch);
  return Format("%s %s (Version %d.%d.%d)", un.sysname, un.machine, major, minor, patch);
}

std::string QardoApp::Runinfo() {
  return Format("%s/%s-%s <%s> (%s)", Name(), Version(), Build(), ModeText(),
                DateTimeToStrOrEmpty("-", LoadTime()));
}

bool QardoApp::HasDisplay() { return ModeText() == "console" && !IsRunMode(RUNMODE_SILENT); }

std::string QardoApp::CacheDir() { return DataDir() + "/" + Name(); }

std::string QardoApp::CacheDir(const std::string& SubFolder) {
  const std::string cache = CacheDir();
  const std::string folder = cache + "/" + SubFolder;
  ForceDirectoriesOrRaise(folder);
  // Each new level below the cache folder; shared with the group, never with everyone.
  for (std::string f = folder; f.size() > cache.size() + 1;) {
    ::chmod(f.c_str(), CacheFolderMode);
    const auto slash = f.rfind('/');
    if (slash == std::string::npos) break;
    f.erase(slash);
  }
  return folder;
}

std::string QardoApp::TempDir(const std::string& SubFolder) {
  const std::string temp = qardoa::TempDir();
  if (SubFolder.empty()) return temp;
  const std::string folder = temp + SubFolder;
  ForceDirectoriesOrRaise(folder);
  return folder;
}

std::string QardoApp::CurDir() { return qardoa::CurDir(); }

std::string QardoApp::ComputerIpStr() { return GetLocalIp(TIPVersion::ipv4, "0.0.0.0"); }

std::int64_t QardoApp::ComputerIp() {
  std::int64_t address = 0;
  if (!TryTextToIPv4(ComputerIpStr(), address)) return 0;
  return address;
}

std::string QardoApp::ComputerName() { return GetHostName(); }

}  // namespace qardoa
