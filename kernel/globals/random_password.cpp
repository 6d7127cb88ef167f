#include "kernel/globals/random_password.h"

#include <exception>
#include <mutex>
#include <vector>

#include "framework/base/root_services.h"
#include "framework/kernelsvc/secure_random.h"
#include "framework/system/atomic_file.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

constexpr std::string_view kPasswordFileName = "password.txt";

constexpr std::string_view kBuiltInPasswordWords[] = {
    "МОСКВА", "ТУЛА",   "КИЕВ",   "РИГА",   "ЛЬВОВ",  "ОДЕССА", "МИНСК",  "ЯЛТА",
    "ЧИТА",   "ТАМБОВ", "АНГАРА", "ЕНИСЕЙ", "ВОЛГА",  "ЛЕНА",   "ДОН",    "ОКА",
    "БИРЮСА", "АМУР",   "ИРТЫШ",  "ВИСЛА",  "КЛЕН",   "ИВА",    "ВЕРБА",  "АКАЦИЯ",
    "СИРЕНЬ", "ЖАСМИН", "ЛИЛИЯ",  "ИВОЛГА", "ЧАЙКА",  "СОКОЛ",  "ОРЕЛ",   "GFWZUO",
    "ОЛЕНЬ",  "СОБОЛЬ", "НЕРПА",  "ЮПИТЕР", "САТУРН", "ВЕНЕРА", "СИРИУС", "ВЕГА",
    "ПАМИР",  "ТАЙМЫР", "АЛТАЙ",  "БАЙКАЛ", "ЛАДОГА", "РУБИН",
};

std::mutex gPasswordFallbackLock;
std::string gPasswordFallback = "Gfwzuo";

// The lines of the list; blank lines (and a byte-order mark) are no words.
std::vector<std::string> PasswordWords(std::string_view Text) {
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
  std::vector<std::string> words;
  while (!Text.empty()) {
    const std::size_t end = Text.find('\n');
    std::string_view line = Text.substr(0, end);
    Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) words.emplace_back(line);
  }
  return words;
}

std::vector<std::string> LoadOrCreateWordList(const std::string& Path) {
  std::string text;
  if (ReadWholeFile(Path, text)) return PasswordWords(text);
  std::vector<std::string> words;
  std::string file;
  for (const std::string_view word : kBuiltInPasswordWords) {
    words.emplace_back(word);
    file.append(word).append("\n");
  }
  WriteFileAtomically(Path, file, 0600);
  return words;
}

}  // namespace

std::string GetRandomPasswordFallback() {
  const std::lock_guard<std::mutex> lock(gPasswordFallbackLock);
  return gPasswordFallback;
}

void SetRandomPasswordFallback(std::string_view Word) {
  const std::lock_guard<std::mutex> lock(gPasswordFallbackLock);
  gPasswordFallback = Word;
}

std::string GetRandomPassword() { return GetRandomPasswordIn(CurDir()); }

std::string GetRandomPasswordIn(const std::string& Folder) {
  std::string result = GetRandomPasswordFallback();
  try {
    std::string path = Folder;
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += kPasswordFileName;
    const std::vector<std::string> words = LoadOrCreateWordList(path);
    if (!words.empty())
      result = words[SecureRandom(static_cast<std::uint32_t>(words.size()))];
  } catch (const std::exception& e) {
    KrnLogError("GetRandomPassword", e.what());
  }
  return result;
}

}  // namespace qardoa::krn
