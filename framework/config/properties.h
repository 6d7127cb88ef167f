// Parameter groups: a program declares its settings as named groups whose getter fills a
// bag of text parameters from the program's values and whose setter applies a bag back.
// TProperties saves them into, and loads them from, one section of a configuration file
// as keys "{group}.name" (a group with an empty name stores bare names).
//
// The section is the caller's name upper-cased; with a version of 1 or more it is followed
// by "/" and the version (version 1 of "replicator": "REPLICATOR/1"), and the base section
// keeps "___Redirect" = the version so that other readers know where the keys live.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/map.h"
#include "framework/config/properties_file.h"

namespace qardoa {

// An ordered bag of text parameters. Typed reads take a default; a missing key gets the
// default put into the bag and clears the caller's Flag, so a setter learns that something
// had to be defaulted. A present key never touches Flag, even when its text does not
// convert.
class TPropertiesParams {
 public:
  TPropertiesParams() = default;
  TPropertiesParams(const TPropertiesParams&) = delete;
  TPropertiesParams& operator=(const TPropertiesParams&) = delete;

  // Appends Key to the key order (also when present) and sets its value.
  void Put(const std::string& Key, const std::string& Value);
  void Clear();
  bool Has(const std::string& Key);

  std::string ReadString(const std::string& Key, const std::string& Def, bool& Flag);
  std::int32_t ReadInteger(const std::string& Key, std::int32_t Def, bool& Flag);
  std::int64_t ReadInt64(const std::string& Key, std::int64_t Def, bool& Flag);
  std::uint16_t ReadWord(const std::string& Key, std::uint16_t Def, bool& Flag);
  // A number (not 0 is true) or "True"/"False" in any letter case; else Def.
  bool ReadBoolean(const std::string& Key, bool Def, bool& Flag);
  // The first hh:mm:ss in the text; Def is stored as "hh:mm:ss".
  TDateTime ReadTime(const std::string& Key, TDateTime Def, bool& Flag);
  // With Condition: puts Value, clears Flag and returns Value; else ReadInteger.
  std::int32_t ForceIntegerIf(const std::string& Key, std::int32_t Def, std::int32_t Value,
                              bool Condition, bool& Flag);
  void ForceString(const std::string& Key, const std::string& Value);

  // Each key in put order with its latest value; a key put twice is visited twice.
  void ForEach(const std::function<void(const std::string& Key, const std::string& Value)>&
                   Consumer);

 private:
  std::vector<std::string> fKeys;
  TMap<std::string, std::string> fStorage;
};

using TPropertiesGroupGetter = std::function<void(TPropertiesParams& Params, bool& Erase)>;
using TPropertiesGroupGetter2 =
    std::function<void(TPropertiesParams& Params, bool AInitial, bool& Erase)>;
using TPropertiesGroupSetter = std::function<bool(TPropertiesParams& Params)>;
using TPropertiesGroupSetter2 = std::function<bool(TPropertiesParams& Params, bool AInitial)>;
// Called with the group name and its bag after a getter (save) or before a setter (load).
using TPropertiesGroupHook =
    std::function<void(const std::string& Group, TPropertiesParams& Params)>;

struct TPropertiesGroup {
  TPropertiesGroupGetter fGetter;
  TPropertiesGroupGetter2 fGetter2;
  TPropertiesGroupSetter fSetter;
  TPropertiesGroupSetter2 fSetter2;
  std::string Name;
};

class TProperties {
 public:
  // Version 1 or more selects the subsection "<SECTION>/<Version>".
  explicit TProperties(std::int32_t Version);

  void Put(const std::string& Group, TPropertiesGroupGetter Getter,
           TPropertiesGroupSetter Setter);
  void Put(const std::string& Group, TPropertiesGroupGetter2 Getter2,
           TPropertiesGroupSetter2 Setter2);

  // Writes every group (change-aware) and the redirect mark.
  void Save(TPropertiesFile& propsfile, const std::string& Section,
            const TPropertiesGroupHook& OnSave = {});
  // Hands every group its keys; writes back the groups whose setter reported missing values.
  void Load(TPropertiesFile& propsfile, const std::string& Section,
            const TPropertiesGroupHook& OnLoad = {});
  // Writes "{Group}.Key" with Force (always stamps and logs).
  void Force(TPropertiesFile& propsfile, const std::string& Section, const std::string& Group,
             const std::string& Key, const std::string& Value);
  bool Exists(TPropertiesFile& propsfile, const std::string& Section);
  bool Exists(TPropertiesFile& propsfile, const std::string& Section, const std::string& Group,
              const std::string& Key);
  std::string Read(TPropertiesFile& propsfile, const std::string& Section,
                   const std::string& Group, const std::string& Key, const std::string& Def);

  // The section the keys of Section live in.
  std::string SectionName(const std::string& Section) const;
  const std::string& Subsection() const noexcept { return fSubsec; }
  const std::vector<TPropertiesGroup>& Groups() const noexcept { return grouplist; }

 private:
  static std::string GroupKey(const std::string& Group, const std::string& Key);
  static void WriteGroup(TPropertiesParams& Params, TPropertiesFile& propsfile,
                         const std::string& Section, const std::string& Group);
  void EraseGroupKeys(TPropertiesFile& propsfile, const std::string& Section,
                      const std::string& Group);

  std::string fSubsec;
  std::vector<TPropertiesGroup> grouplist;
};

}  // namespace qardoa
