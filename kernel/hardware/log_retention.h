// The daily retention of the kernel's log folder: whole daily folders (named yyyymmdd) are
// deleted, oldest first, until the folder's size and the age of its oldest day are within
// their limits. Today's folder always stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// A daily folder: its date as yyyymmdd and the entry itself.
struct TDailyLogDir {
  std::int32_t Day = 0;
  std::filesystem::path Path;
};

// The daily folders directly inside Folder, ascending by date (equal dates keep their
// listing order). Only real folders whose own name is exactly eight digits forming a
// valid date count; links and everything else are left alone.
std::vector<TDailyLogDir> ListDailyLogDirs(const std::string& Folder);
// Their dates.
std::vector<std::int32_t> GetDailyLogDirs(const std::string& Folder);

// One run of the check over Folder at Now; LimitSize in MB, LimitAge in months.
void CheckLogRetention(const std::string& Folder, std::int32_t LimitSize, std::int32_t LimitAge, TDateTime Now);

}  // namespace qardoa::krn
