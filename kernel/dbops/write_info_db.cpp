#include "kernel/dbops/write_info_db.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

bool IsSelectLine(const std::string& Line) {
  std::size_t at = 0;
  while (at < Line.size() && static_cast<unsigned char>(Line[at]) <= ' ') ++at;
  static constexpr std::string_view kSelect = "select";
  if (Line.size() - at < kSelect.size()) return false;
  for (std::size_t i = 0; i < kSelect.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(Line[at + i])) != kSelect[i]) return false;
  return true;
}

}  // namespace

bool xFuncWriteInfoDB(TDM_44& DM, const std::vector<std::string>& sqlList, bool startTrans) {
  if (sqlList.empty()) return false;
  if (startTrans && !DM.StartTransaction(DM.X2)) return false;
  bool all = true;
  std::string current;
  try {
    for (const std::string& line : sqlList) {
      current = line;
      const bool ran = IsSelectLine(line) ? DM.Exec_Query(DM.X2, line, true, false) : DM.Exec_SQL(DM.X2, line, true);
      if (!ran) {
        all = false;
        break;
      }
    }
  } catch (const std::exception& E) {
    all = false;
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xFuncWriteInfoDB (sql = \"" + current + "\"))  Ошибка:",
                E.what());
  }
  if (startTrans) DM.CommitTransaction(DM.X2);
  return all;
}

}  // namespace qardoa::krn
