#include "kernel/dbops/date_labels.h"

#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {

// pending: Database operations: alarms, reactions and customers
std::string FormatDateWithLabel(const std::string& Label, TDateTime Date) {
  const std::string date =
      Date == 0 ? std::string("<не указано>") : FormatDateTimeWith("dd.mm.yy", Date, KrnFormatSettings);
  const std::size_t at = Label.find("%s");
  if (at == std::string::npos) return Label + date;
  return Label.substr(0, at) + date + Label.substr(at + 2);
}

}  // namespace qardoa::krn
