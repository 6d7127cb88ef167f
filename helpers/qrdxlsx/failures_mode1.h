// The failures report of one region: a one-sheet workbook with the region's name, the
// number of devices in communication failure and one framed row per failure, saved safely
// into the export folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/qrdxlsx/report_exp.h"

namespace qardoa::helpers {

class TReportExpFailuresMode1 final : public AReportExp {
 public:
  TReportExpFailuresMode1(std::string aLabel, std::int32_t aCount, std::string aExpFileName,
                          const TExportConsumerFailure* aConsumer, std::string aFileDir,
                          std::string aLogin, std::string aPassword, std::string aTempFolder,
                          TExportLogLevel aLogLevel, const TExportLogInfo* aProcLogInfo,
                          const TExportLogErr* aProcLogErr);

  TExportResult Build() override;
  std::string_view ClassName() const override { return "TReportExpFailuresMode1"; }

 private:
  // The saved workbook file's bytes.
  std::string BuildWorkbook();

  std::string fLabel;
  std::int32_t fCount;
  TCallbackRef<TExportConsumerFailure> fConsumer;
  std::string fExpFileName;
};

// Label cut to 31 characters, without \ / * [ ] ? : and without blanks or apostrophes
// around it (the writer refuses a name that begins or ends with one); "Лист1" when nothing
// is left.
std::string ValidSheetName(std::string_view Label);

}  // namespace qardoa::helpers
