// The object table of the configuration cache, the dictionaries that cards and persons
// refer to, and the editing of dictionary labels, for a workstation.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The object kinds whose labels live with the objects (150 to 183 and 240); every other
// kind is a dictionary of labels.
bool IsObjectLabelKind(std::int32_t Kind) noexcept;
// A subtype below 1 or above 65,534 asks for every label of an object kind.
bool AllSubtypesAsked(std::int32_t Subtype) noexcept;

void ServeGetObjectsByNcnQuery(TRequestContext& Ctx);
void ServeGetTecCodes(TRequestContext& Ctx);
void ServeGetDepartmentsList(TRequestContext& Ctx);
void ServeGetJobsList(TRequestContext& Ctx);
void ServeGetOtherLabel(TRequestContext& Ctx);
void ServeGetLevels(TRequestContext& Ctx);
void ServeGetPassTypes(TRequestContext& Ctx);
void ServeAddLabel2Objects(TRequestContext& Ctx);
void ServeUpdLabel2Objects(TRequestContext& Ctx);
void ServeDelLabel2Objects(TRequestContext& Ctx);
void ServeGetLabelsByNCNType(TRequestContext& Ctx);
void ServeAddLabel2Labels(TRequestContext& Ctx);
void ServeUpdLabel2Labels(TRequestContext& Ctx);
void ServeDelLabel2Labels(TRequestContext& Ctx);
void ServeSwapTwoLabels(TRequestContext& Ctx);
void ServeGetSkdControllersReaders(TRequestContext& Ctx);
void ServeUpdateDictProperties(TRequestContext& Ctx);
void ServeGetNetReader(TRequestContext& Ctx);
void ServeReplaceLabels(TRequestContext& Ctx);

std::span<const TRequestCaseRow> ObjectDictionaryCases();

}  // namespace qardoa::krn
