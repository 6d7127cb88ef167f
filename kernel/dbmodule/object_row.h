// The columns of an object row (objects, objects_states) as the object load and the
// single-object reload read them into a node.
#pragma once

#include <cstdint>

#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

class TKrnQuery;

// An integer column of the row; 0 for a null.
std::int32_t ObjectRowInt(const TKrnQuery& Q, const char* Name);
// parID, type, subtype, LA, isActive, label, the states and their times, card and zone.
void ReadObjectRowColumns(const TKrnQuery& Q, TKrnConfigTreeNodeRec2& Node);
// Loop subtypes whose nodes take a property document.
bool IsLoopWithDocument(std::int16_t Subtype);

}  // namespace qardoa::krn
