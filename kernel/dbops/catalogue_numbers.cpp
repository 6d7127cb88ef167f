#include "kernel/dbops/catalogue_numbers.h"

#include <string>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

namespace {

constexpr const char* kObjectsOfKind = "select max(NCN) from objects where NCNType=";
constexpr const char* kLabelsOfKind = "select max(NCN) from labels where NCNType=";

// No entry reads as 0, so the first number is 1; a failed read (-1) is the answer.
std::int32_t NextAfter(std::int64_t Highest) {
  return static_cast<std::int32_t>(Highest < 0 ? Highest : Highest + 1);
}

std::int32_t Next(TDM_44& DM, const std::string& Sql, const char* Name) {
  return NextAfter(DM.xGetIntValueTemplateFunc(Sql, Name, Name));
}

std::int32_t Next(TDM_44& DM, TKrnQuery& Query, const std::string& Sql, const char* Name) {
  return NextAfter(DM.xGetIntValueTemplateFuncWithExistingQuery(Query, Sql, Name, Name));
}

}  // namespace

std::int32_t xGetCatNextNumberForRoot(TDM_44& DM) {
  return Next(DM, "select max(NCN) from objects where ParId = -1", "xGetCatNextNumberForRoot");
}

std::int32_t xGetCatNextNumber(TDM_44& DM, std::int32_t CatId) {
  return Next(DM, kObjectsOfKind + std::to_string(CatId), "xGetCatNextNumber");
}

std::int32_t xGetCatNextNumber(TDM_44& DM, TKrnQuery& Query, std::int32_t CatId) {
  return Next(DM, Query, kObjectsOfKind + std::to_string(CatId), "xGetCatNextNumber");
}

std::int32_t xGetCatNextNumberLabels(TDM_44& DM, std::int32_t CatId) {
  return Next(DM, kLabelsOfKind + std::to_string(CatId), "xGetCatNextNumberLabels");
}

std::int32_t xGetCatNextNumberLabels(TDM_44& DM, TKrnQuery& Query, std::int32_t CatId) {
  return Next(DM, Query, kLabelsOfKind + std::to_string(CatId), "xGetCatNextNumberLabels");
}

}  // namespace qardoa::krn
