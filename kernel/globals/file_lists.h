// Folder listings of the report and export tasks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/system/system_utils.h"

namespace qardoa::krn {

// The framework's walker by predicate stays visible beside the listing by mask.
using qardoa::GetFileList;

// The names (without the folder) of the entries of Folder, of any kind, that match "*" +
// Mask when Mask holds a '.', else "*." + Mask (so "log" and ".log" both list *.log). The
// list is cleared first; an empty Folder is the working folder; a missing folder gives an
// empty list, any other failure is logged.
void GetFileList(std::string_view Folder, std::string_view Mask, std::vector<std::string>& List);

// The directory-walk step that adds Folder + "/" + Name to List; always goes on.
bool AddWalkedEntry(std::vector<std::string>& List, std::string_view Folder, std::string_view Name);

}  // namespace qardoa::krn
