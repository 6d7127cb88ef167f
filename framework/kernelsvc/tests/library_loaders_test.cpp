// The loaders of the run-time libraries, against the stand-in libraries built beside the
// tests (tests/fakes).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/kernelsvc/library_binding.h"
#include "framework/kernelsvc/qrdaux.h"
#include "framework/kernelsvc/qrdegts.h"
#include "framework/kernelsvc/qrdmorvik.h"
#include "framework/kernelsvc/qrdsiem.h"
#include "framework/kernelsvc/qrdxlsx.h"
#include "framework/testing/test_paths.h"

namespace qardoa {
namespace {

const std::string FakeLibs = qardoa::test::BuildPath(QARDOA_FAKE_LIBS);

class TLines : public ILogger {
 public:
  void Write(const std::string& AText) override {
    std::lock_guard lock(fLock);
    fLines.push_back(AText);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(fLock);
    return fLines;
  }
  bool Has(const std::string& Line) {
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), Line) != lines.end();
  }

 private:
  std::mutex fLock;
  std::vector<std::string> fLines;
};

// A second reference to a library that a loader holds, to reach its test hooks.
class THooks {
 public:
  explicit THooks(const std::string& Path)
      : fHandle(::dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~THooks() {
    if (fHandle) ::dlclose(fHandle);
  }
  bool Open() const { return fHandle != nullptr; }
  template <class F>
  F Get(const char* Name) const {
    return reinterpret_cast<F>(::dlsym(fHandle, Name));
  }

 private:
  void* fHandle;
};

bool IsOpen(const std::string& Path) {
  void* handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

template <class E, class F>
std::string MessageOf(F&& Call) {
  try {
    Call();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(DllVersionToStrTest, SplitsTheFourParts) {
  EXPECT_EQ(DllVersionToStr(16777217), "1.0.0.1");
  EXPECT_EQ(DllVersionToStr(4278190080u), "255.0.0.0");
  EXPECT_EQ(DllVersionToStr(0x0A0B0C0D), "10.11.12.13");
  EXPECT_EQ(LibraryVersionText(0x0A0B0C0D), "10.11.12 (13)");
}

TEST(QrdauxTest, CallsBeforeLoadRaise) {
  TQrdaux aux;
  EXPECT_FALSE(aux.IsLoaded());
  EXPECT_EQ(aux.GetFilename(), "qrdaux.so");
  EXPECT_FALSE(aux.Unload(nullptr));
  void* dst = nullptr;
  std::uint32_t len = 0;
  EXPECT_EQ(MessageOf<EQrdauxUninitializedException>([&] { aux.GetVersion(); }),
            "DLL not initialized");
  EXPECT_THROW(aux.ElogPrepare("h", "x", 1, dst, len, 0), EQrdauxUninitializedException);
  EXPECT_THROW(aux.ElogValidate("x", 1), EQrdauxUninitializedException);
  EXPECT_THROW(aux.FreePtr(nullptr), EQrdauxUninitializedException);
}

TEST(QrdauxTest, LoadsBindsAndUnloadsWithItsLogLines) {
  const std::string path = FakeLibs + "aux/qrdaux.so";
  TQrdaux aux;
  TLines log;
  ASSERT_TRUE(aux.Load(&log, path));
  EXPECT_TRUE(aux.IsLoaded());
  EXPECT_EQ(aux.GetFilename(), path);
  EXPECT_EQ(aux.GetVersion(), 16777217);

  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "SafeLoadLibrary(\"" + path + "\")");
  EXPECT_EQ(lines[1].substr(0, 5), " = 0x");
  const std::string handle = lines[1].substr(3);
  EXPECT_EQ(lines[2], "GetProcAddress(" + handle + ", \"GetDLLVersion\")");
  EXPECT_EQ(lines[4], "GetProcAddress(" + handle + ", \"ElogPrepare\")");
  EXPECT_EQ(lines[6], "GetProcAddress(" + handle + ", \"ElogValidate\")");
  EXPECT_EQ(lines[8], "GetProcAddress(" + handle + ", \"FreePtr\")");
  EXPECT_NE(lines[9], " = 0x00000000");

  TLines unloadLog;
  EXPECT_TRUE(aux.Unload(&unloadLog));
  EXPECT_EQ(unloadLog.Lines(),
            (std::vector<std::string>{"FreeLibrary(" + handle + ")", " = true"}));
  EXPECT_FALSE(aux.IsLoaded());
  EXPECT_FALSE(IsOpen(path));
  EXPECT_THROW(aux.GetVersion(), EQrdauxUninitializedException);
}

TEST(QrdauxTest, ElogPrepareHandsOverHeaderSourceAndOffset) {
  const std::string path = FakeLibs + "aux/qrdaux.so";
  TQrdaux aux;
  ASSERT_TRUE(aux.Load(nullptr, path));
  THooks hooks(path);
  ASSERT_TRUE(hooks.Open());

  const std::string source = "Journal";
  void* dst = nullptr;
  std::uint32_t len = 0;
  ASSERT_TRUE(aux.ElogPrepare("", source.data(), 7, dst, len, 5));
  EXPECT_TRUE(hooks.Get<bool (*)()>("FakeHeaderWasNull")());
  EXPECT_EQ(hooks.Get<std::uint32_t (*)()>("FakeHeaderLen")(), 0u);
  ASSERT_EQ(len, 12u);
  EXPECT_EQ(std::string(static_cast<const char*>(dst) + 5, 7), source);
  aux.FreePtr(dst);

  // The header travels in code page 866: "Узел" is four bytes there.
  ASSERT_TRUE(aux.ElogPrepare("Узел 1", source.data(), 7, dst, len, 0));
  EXPECT_FALSE(hooks.Get<bool (*)()>("FakeHeaderWasNull")());
  EXPECT_EQ(std::string(hooks.Get<const char* (*)()>("FakeHeader")()), "\x93\xa7\xa5\xab 1");
  aux.FreePtr(dst);
  // Local wall-clock seconds: within a day of UTC whatever the zone.
  EXPECT_LT(std::llabs(hooks.Get<std::int64_t (*)()>("FakeDt")() - std::int64_t(::time(nullptr))),
            86400);

  EXPECT_FALSE(aux.ElogPrepare("h", source.data(), 0, dst, len, 0));
  EXPECT_TRUE(aux.ElogValidate("J", 1));
  EXPECT_FALSE(aux.ElogValidate("X", 1));
}

TEST(QrdauxTest, MissingFileRaisesItsName) {
  TQrdaux aux;
  const std::string path = FakeLibs + "aux/none.so";
  EXPECT_EQ(MessageOf<EFileNotFoundException>([&] { aux.Load(nullptr, path); }), path);
  EXPECT_FALSE(aux.IsLoaded());
}

TEST(QrdauxTest, FileThatIsNoLibraryRaisesTheLoadersReason) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "qrdaux-not-a-library.so").string();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("text", f);
    std::fclose(f);
  }
  TQrdaux aux;
  TLines log;
  EXPECT_THROW(aux.Load(&log, path), EOSError);
  EXPECT_TRUE(log.Has(" = 0x00000000"));
  EXPECT_FALSE(aux.IsLoaded());
  std::filesystem::remove(path);
}

// The broken library depends on another one that defines FreePtr: the symbol is found
// through the dependency, but it is not the library's own, so the load is refused.
TEST(QrdauxTest, LibraryWithoutFreePtrIsUnloadedAgain) {
  const std::string path = FakeLibs + "aux_nofree/qrdaux.so";
  TQrdaux aux;
  TLines log;
  EXPECT_EQ(MessageOf<ELibraryEntryPointException>([&] { aux.Load(&log, path); }),
            path + "@FreePtr");
  EXPECT_FALSE(aux.IsLoaded());
  EXPECT_FALSE(IsOpen(path));
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 3], " = 0x00000000");  // FreePtr not taken from the dependency
  EXPECT_EQ(lines.back(), " = true");
}

TEST(QrdauxTest, InstanceIsOneProcessWideLoader) {
  IQrdaux& aux = QrdauxInstance();
  EXPECT_EQ(&aux, &QrdauxInstance());
  ASSERT_TRUE(aux.Load(nullptr, FakeLibs + "aux/qrdaux.so"));
  EXPECT_GT(aux.GetVersion(), 16777216);
  EXPECT_TRUE(aux.Unload(nullptr));
}

TEST(QrdauxTest, ANameWithoutFolderMeansTheFileInTheWorkingFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(FakeLibs + "aux");
  TQrdaux aux;
  EXPECT_TRUE(aux.Load(nullptr, "qrdaux.so"));
  EXPECT_EQ(aux.GetVersion(), 16777217);
  aux.Unload(nullptr);
  std::filesystem::current_path(previous);
}

TEST(QrdxlsxTest, LoadsAnAcceptedVersion) {
  TQrdxlsx xlsx;
  xlsx.Init();
  EXPECT_FALSE(xlsx.IsLoaded());
  xlsx.Load(TLibVer::Create(1, 0, 0, 1), FakeLibs + "xlsx/qrdxlsx.so");
  EXPECT_TRUE(xlsx.IsLoaded());
  EXPECT_TRUE(xlsx.accepted);
  EXPECT_EQ(xlsx.version.VersionToString(), "1.0.0.1");
  ASSERT_NE(xlsx.GetBuildInfo, nullptr);
  EXPECT_STREQ(xlsx.GetBuildInfo(), "fake qrdxlsx");
  EXPECT_NE(xlsx.ExportFailuresMode1, nullptr);
  xlsx.Unload();
  EXPECT_FALSE(xlsx.IsLoaded());
  EXPECT_FALSE(IsOpen(FakeLibs + "xlsx/qrdxlsx.so"));
}

TEST(QrdxlsxTest, OlderVersionIsRefused) {
  const std::string path = FakeLibs + "xlsx_old/qrdxlsx.so";
  TQrdxlsx xlsx;
  EXPECT_EQ(MessageOf<EQrdxlsxLoadException>([&] { xlsx.Load(TLibVer::Create(1, 0, 0, 1), path); }),
            "Older version " + path + ". Need version 1.0.0.1 or more. Current version 1.0.0.0");
  EXPECT_FALSE(xlsx.accepted);
  EXPECT_FALSE(xlsx.IsLoaded());
  EXPECT_FALSE(IsOpen(path));
}

TEST(QrdxlsxTest, MissingLibraryOrExport) {
  TQrdxlsx xlsx;
  EXPECT_EQ(MessageOf<EQrdxlsxLoadException>(
                [&] { xlsx.Load(TLibVer::Create(1, 0, 0, 1), "qrdxlsx-none.so"); }),
            "Not load qrdxlsx-none.so.");
  // The journal library has GetDLLVersion but no GetBuildInfo.
  EXPECT_EQ(MessageOf<EQrdxlsxLoadException>(
                [&] { xlsx.Load(TLibVer::Create(1, 0, 0, 1), FakeLibs + "aux/qrdaux.so"); }),
            "@GetBuildInfo not found");
  EXPECT_FALSE(xlsx.IsLoaded());
}

TEST(QrdsiemTest, LoadsAndAnswersFromTheLibrary) {
  TQrdsiem siem;
  EXPECT_TRUE(siem.Filename().empty());
  EXPECT_EQ(MessageOf<EQrdsiemUninitializedException>([&] { siem.GetEvents(); }),
            "DLL not initialized");
  TLines log;
  ASSERT_TRUE(siem.Load(FakeLibs + "siem/qrdsiem.so", &log));
  EXPECT_EQ(log.Lines().size(), 12u);
  EXPECT_EQ(siem.Version(), "2.3.4 (5)");
  EXPECT_EQ(siem.BuildInfo(), "build 42");
  EXPECT_EQ(siem.ProtocolVersion(), "siem/1");
  EXPECT_EQ(siem.GetEvents(), (std::vector<std::int32_t>{1001, 1002, 3401}));
  EXPECT_TRUE(siem.IsEvent(1002));
  EXPECT_FALSE(siem.IsEvent(1003));
  siem.Unload(&log);
  EXPECT_EQ(log.Lines().back(), " = true");
  EXPECT_THROW(siem.IsEvent(1002), EQrdsiemUninitializedException);
}

TEST(QrdsiemTest, LibraryLackingAnExportIsRefused) {
  TQrdsiem siem;
  const std::string path = FakeLibs + "egts/qrdegts.so";
  EXPECT_EQ(MessageOf<ELibraryEntryPointException>([&] { siem.Load(path, nullptr); }),
            path + "@GetBuildInfo");
  EXPECT_FALSE(siem.IsLoaded());
}

TEST(QrdegtsTest, CallsBeforeLoadRaise) {
  IQrdegts& egts = QrdegtsInstance();
  egts.Unload();
  EXPECT_EQ(MessageOf<EQrdegtsUninitializedException>([&] { egts.StartServer(1); }),
            "DLL not initialized");
  EXPECT_THROW(egts.GetVersion(), EQrdegtsUninitializedException);
  EXPECT_THROW(egts.SetCallback1(nullptr), EQrdegtsUninitializedException);
}

std::vector<std::string> gEgtsRecords;
bool EgtsRecord1(std::uint64_t AServerId, const std::uint8_t* AData, std::uint32_t ALength,
                 const char* AInfo) {
  gEgtsRecords.push_back(std::to_string(AServerId) + ":" +
                         std::string(reinterpret_cast<const char*>(AData), ALength) + ":" + AInfo);
  return true;
}
void EgtsRecord0(std::uint64_t AServerId, const std::uint8_t* AData, std::uint32_t ALength) {
  gEgtsRecords.push_back(std::to_string(AServerId) + ":" +
                         std::string(reinterpret_cast<const char*>(AData), ALength));
}

TEST(QrdegtsTest, LoadsFromAFolderAndForwardsTheLibrarysLog) {
  IQrdegts& egts = QrdegtsInstance();
  auto log = std::make_shared<TLines>();
  egts.SetLogger(log);
  const std::string folder = FakeLibs + "egts/";
  ASSERT_TRUE(egts.Load(folder));
  EXPECT_EQ(egts.GetFilename(), folder + "qrdegts.so");
  EXPECT_EQ(egts.GetVersion(), "1.2.3 (4)");
  EXPECT_TRUE(log->Has("loaded v.1.2.3 (4)"));

  THooks hooks(folder + "qrdegts.so");
  ASSERT_TRUE(hooks.Open());
  hooks.Get<void (*)(const char*)>("FakeEgtsLog")("server up");
  EXPECT_TRUE(log->Has("server up"));

  EXPECT_EQ(egts.StartServer(2000), 0x100000000ull + 2000);
  EXPECT_TRUE(log->Has("StartServer(2000)"));
  EXPECT_TRUE(egts.StopServer(0x1000007D0ull));
  EXPECT_TRUE(log->Has("StopServer(0x1000007D0)"));

  gEgtsRecords.clear();
  EXPECT_TRUE(egts.SetCallback1(EgtsRecord1));
  const std::uint8_t data[] = {'a', 'b'};
  EXPECT_EQ(hooks.Get<int (*)(std::uint64_t, const std::uint8_t*, std::uint32_t)>(
                "FakeEgtsDeliver")(9, data, 2),
            1);
  EXPECT_EQ(gEgtsRecords, (std::vector<std::string>{"9:ab:info"}));

  EXPECT_TRUE(egts.Unload());
  EXPECT_TRUE(log->Has(" = true"));
  EXPECT_FALSE(egts.IsLoaded());
  egts.SetLogger(nullptr);
}

TEST(QrdegtsTest, LibraryWithoutSetCallback1FallsBackToTheFirstKind) {
  IQrdegts& egts = QrdegtsInstance();
  const std::string path = FakeLibs + "egts_nocb1/qrdegts.so";
  ASSERT_TRUE(egts.Load(path));
  EXPECT_EQ(egts.GetFilename(), path);
  EXPECT_FALSE(egts.SetCallback1(EgtsRecord1));
  egts.SetCallback0(EgtsRecord0);
  THooks hooks(path);
  gEgtsRecords.clear();
  const std::uint8_t data[] = {'z'};
  EXPECT_EQ(hooks.Get<int (*)(std::uint64_t, const std::uint8_t*, std::uint32_t)>(
                "FakeEgtsDeliver")(3, data, 1),
            2);
  EXPECT_EQ(gEgtsRecords, (std::vector<std::string>{"3:z"}));
  EXPECT_TRUE(egts.Unload());
}

TEST(QrdegtsTest, LibraryLackingARequiredExportStaysUnloaded) {
  IQrdegts& egts = QrdegtsInstance();
  const std::string path = FakeLibs + "siem/qrdsiem.so";
  EXPECT_EQ(MessageOf<ELibraryEntryPointException>([&] { egts.Load(path); }),
            path + "@SetCallback");
  EXPECT_FALSE(egts.IsLoaded());
  EXPECT_FALSE(IsOpen(path));
  EXPECT_THROW(egts.Load(FakeLibs + "empty/"), EFileNotFoundException);
}

TEST(QrdmorvikTest, HLinkStateTexts) {
  EXPECT_EQ(HLinkState::ToString(1), "disconnected");
  EXPECT_EQ(HLinkState::ToString(2), "connected");
  EXPECT_EQ(HLinkState::ToString(3), "linkstate#3");
}

TEST(QrdmorvikTest, CallsBeforeLoadRaise) {
  IQrdmorvik& morvik = QrdmorvikInstance();
  morvik.Unload();
  EXPECT_EQ(MessageOf<EQrdmorvikUninitializedException>([&] { morvik.StartLink("h", 1); }),
            "DLL not initialized");
  EXPECT_THROW(morvik.ExecCfg(1), EQrdmorvikUninitializedException);
}

TEST(QrdmorvikTest, ForwardsCallbacksToTheListenersAndLogsCommands) {
  IQrdmorvik& morvik = QrdmorvikInstance();
  auto log = std::make_shared<TLines>();
  morvik.SetLogger(log);
  std::vector<std::string> heard;
  morvik.SetListenerLink(
      [&](std::uint32_t ALink, std::uint8_t AOld, std::uint8_t ANew, const std::string& AData) {
        heard.push_back(Format("link %u %s>%s %s", ALink, HLinkState::ToString(AOld),
                               HLinkState::ToString(ANew), AData));
      });
  morvik.SetListenerCfg([&](std::uint32_t ALink, std::int32_t ARubezh, std::int32_t AZone,
                            const std::string& ATitle) {
    heard.push_back(Format("cfg %u %d %d %s", ALink, ARubezh, AZone, ATitle));
  });
  morvik.SetListenerEvent([&](std::uint32_t ALink, TDateTime ADateTime, std::int32_t ARubezh,
                              std::int32_t AZone, std::int32_t ACode, std::int32_t AStatus,
                              const std::string& AData) {
    heard.push_back(Format("event %u %.1f %d %d %d %d %s", ALink, ADateTime, ARubezh, AZone, ACode,
                           AStatus, AData));
  });
  const std::string folder = FakeLibs + "morvik/";
  ASSERT_TRUE(morvik.Load(folder));
  EXPECT_EQ(morvik.GetVersion(), "3.0.0 (7)");
  EXPECT_TRUE(log->Has("loaded v.3.0.0 (7)"));

  THooks hooks(folder + "qrdmorvik.so");
  EXPECT_EQ(hooks.Get<int (*)()>("FakeMorvikFire")(), 3);
  EXPECT_EQ(heard, (std::vector<std::string>{"link 7 disconnected>connected up", "cfg 7 3 4 Zone 4",
                                             "event 7 45000.5 3 4 1201 1 alarm"}));
  hooks.Get<void (*)(const char*)>("FakeMorvikLog")("link 7 connected");
  EXPECT_TRUE(log->Has("link 7 connected"));

  EXPECT_EQ(morvik.StartLink("10.0.0.5", 3000), 4000u);
  EXPECT_TRUE(log->Has("StartServer(10.0.0.5, 3000)"));
  EXPECT_TRUE(morvik.ExecCfg(7));
  EXPECT_TRUE(log->Has("ExecCfg(0x7)"));
  EXPECT_TRUE(morvik.ExecCmd_Arm(7, 1, 2));
  EXPECT_TRUE(log->Has("ExecCmd_Arm(0x7,1,2)"));
  EXPECT_TRUE(morvik.ExecCmd_Disarm(7, 1, 2));
  EXPECT_TRUE(log->Has("ExecCmd_Disarm(0x7,1,2)"));
  EXPECT_TRUE(morvik.ExecCmd_GetState(7, 1, 2));
  EXPECT_TRUE(log->Has("ExecCmd_GetState(0x7,1,2)"));
  EXPECT_TRUE(morvik.ExecCmd_ConfirmAlarm(7, 1, 2, 9));
  EXPECT_TRUE(log->Has("ExecCmd_ConfirmAlarm(0x7,1,2,9)"));
  EXPECT_TRUE(morvik.StopLink(0x1A));
  EXPECT_TRUE(log->Has("StopServer(0x1A)"));

  // Without listeners the callbacks do nothing.
  morvik.SetListenerLink(nullptr);
  morvik.SetListenerCfg(nullptr);
  morvik.SetListenerEvent(nullptr);
  heard.clear();
  hooks.Get<int (*)()>("FakeMorvikFire")();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(morvik.Unload());
  morvik.SetLogger(nullptr);
}

TEST(QrdmorvikTest, LibraryWithOnlyTheRequiredExports) {
  IQrdmorvik& morvik = QrdmorvikInstance();
  bool heard = false;
  morvik.SetListenerLink(
      [&](std::uint32_t, std::uint8_t, std::uint8_t, const std::string&) { heard = true; });
  const std::string path = FakeLibs + "morvik_min/qrdmorvik.so";
  ASSERT_TRUE(morvik.Load(path));
  THooks hooks(path);
  EXPECT_EQ(hooks.Get<int (*)()>("FakeMorvikFire")(), 0);
  EXPECT_FALSE(heard);
  // Optional commands the library lacks are refused.
  EXPECT_FALSE(morvik.ExecCfg(7));
  EXPECT_FALSE(morvik.ExecCmd_Arm(7, 1, 2));
  EXPECT_FALSE(morvik.ExecCmd_ConfirmAlarm(7, 1, 2, 9));
  EXPECT_EQ(morvik.StartLink("host", 1), 1001u);
  EXPECT_TRUE(morvik.Unload());
  morvik.SetListenerLink(nullptr);
}

}  // namespace
}  // namespace qardoa
