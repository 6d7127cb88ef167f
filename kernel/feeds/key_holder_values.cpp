#include "kernel/feeds/key_holder_values.h"

#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/text_sql_xml.h"

namespace qardoa::krn {

std::string XoIntText(const TKrnQuery& Q, std::string_view Column) { return std::to_string(FeedInt(Q, Column)); }

std::string XoKeyCodeText(const TKrnQuery& Q, std::string_view Column) {
  return std::to_string(FeedInt64(Q, Column));
}

std::string XoDateTimeText(const TKrnQuery& Q, std::string_view Column) {
  return FloatToKrnStr(FeedDateTime(Q, Column));
}

std::string XoEscapedText(const TKrnQuery& Q, std::string_view Column) { return XMLEscapeAngles(FeedStr(Q, Column)); }

std::string XoRawText(const TKrnQuery& Q, std::string_view Column) { return FeedStr(Q, Column); }

std::string XoElement(std::string_view Name, std::string_view Value) {
  std::string xml;
  xml.reserve(Name.size() * 2 + Value.size() + 5);
  xml.append("<").append(Name).append(">").append(Value).append("</").append(Name).append(">");
  return xml;
}

}  // namespace qardoa::krn
