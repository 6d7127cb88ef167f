// The start's database connection: the kernel's main data module, the schema version, the
// database identity, the application objects, the cache loads and the global parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

// The lowest schema version the kernel works with.
inline constexpr std::int32_t kMinDBVersion = 1203;

// SetDBConnection's results.
inline constexpr std::int32_t kDBConnected = 0;
inline constexpr std::int32_t kDBVersionTooLow = 1;
inline constexpr std::int32_t kDBNotConnected = 2;
inline constexpr std::int32_t kDBVersionsUnreadable = 3;

// Creates and connects the main module, checks the versions, establishes the database
// identity and loads the caches and global parameters. An exception of the identity or a
// cache load reaches the caller.
std::int32_t SetDBConnection(void* Owner);

// The schema version statement for a kernel build; with VMAJOR in VERSION_INFO the newest
// schema step not newer than the build, otherwise the highest vernumber.
std::string SchemaVersionSql(bool HasVMajor, std::int32_t Major, std::int32_t Minor,
                             std::int32_t Release);

// One line of the parameter read's error list, appended to Errors: the parameter's label
// (read by its id), or "<id=N>" when it has none.
void AddParamReadError(TDM_44& Dm, std::string& Errors, std::int32_t ParamId,
                       const std::string& ValueText);

// The identity values derived from the GUID text: its MD5 as hex, and the MD5 of that.
void DeriveDBIdentity(const std::string& GuidText, std::string& Identity1,
                      std::string& Identity2);

}  // namespace qardoa::krn
