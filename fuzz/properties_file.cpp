// A configuration file (the main qardoa.conf and its kind) as the programs open it, with
// every value read through the typed readers of the properties file and of the old layout.
// Invariants: the model's text reads back to the same text; a value written and the file
// closed, the file reopened gives that value and leaves every other value as it was.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/config/deprecated_config.h"
#include "framework/config/properties_file.h"
#include "framework/config/section_store.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

namespace {

// Every value as text, section by section, through the reading routines of the programs.
std::vector<std::string> ReadAll(TPropertiesFile& File) {
  std::vector<std::string> values;
  TDeprecatedConfig old(File);
  for (const TIniSection& section : File.Assign().Sections()) {
    std::vector<std::string> keys;
    File.ReadSection(section.Name, keys);
    for (const std::string& key : keys) {
      values.push_back(section.Name + "\n" + key + "\n" + File.ReadString(section.Name, key, "-"));
      File.ReadInteger(section.Name, key, -1);
      File.ReadDateTime(section.Name, key, 0);
      old.Read(section.Name, key, std::int32_t{-1});
      old.Read(section.Name, key, std::uint16_t{1});
      old.Read(section.Name, key, true);
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TSectionStore store;
  store.Load(bytes);
  const std::string text = store.Text();
  TSectionStore again;
  again.Load(text);
  Check(again.Text() == text, "the file text does not read back to itself");

  const std::string path = fuzz::ScratchFolder() + "/qardoa.conf";
  fuzz::WriteFile(path, Data, Size);
  std::vector<std::string> before;
  {
    TPropertiesFile file(path, false);
    before = ReadAll(file);
    file.WriteString("FUZZ_CHECK", "Written", "value=1");
    file.Close();
  }
  {
    TPropertiesFile file(path, false);
    Check(file.ReadString("FUZZ_CHECK", "Written", "") == "value=1", "a written value was lost");
    std::vector<std::string> after = ReadAll(file);
    // The written section gets its stamp keys; names compare without letter case.
    const auto written = [](const std::string& v) {
      std::string head = v.substr(0, 11);
      for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return head == "FUZZ_CHECK\n";
    };
    std::erase_if(after, written);
    std::erase_if(before, written);
    Check(after == before, "writing one value changed others");
  }
  std::filesystem::remove(path);
  return 0;
}
