#include "framework/config/properties.h"

#include <memory>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "framework/text/regex.h"
#include "framework/text/text_case.h"

namespace qardoa {

void TPropertiesParams::Put(const std::string& Key, const std::string& Value) {
  fKeys.push_back(Key);
  fStorage.Put(Key, Value);
}

void TPropertiesParams::Clear() {
  fKeys.clear();
  fStorage.Clear();
}

bool TPropertiesParams::Has(const std::string& Key) { return fStorage.ContainsKey(Key); }

std::string TPropertiesParams::ReadString(const std::string& Key, const std::string& Def,
                                          bool& Flag) {
  std::string value;
  if (fStorage.GetIn(Key, value)) return value;
  Put(Key, Def);
  Flag = false;
  return Def;
}

std::int32_t TPropertiesParams::ReadInteger(const std::string& Key, std::int32_t Def,
                                            bool& Flag) {
  return StrToIntOrDefault(ReadString(Key, std::to_string(Def), Flag), Def);
}

std::int64_t TPropertiesParams::ReadInt64(const std::string& Key, std::int64_t Def, bool& Flag) {
  return StrToInt64OrDefault(ReadString(Key, std::to_string(Def), Flag), Def);
}

std::uint16_t TPropertiesParams::ReadWord(const std::string& Key, std::uint16_t Def,
                                          bool& Flag) {
  return StrToWordOrDefault(ReadString(Key, std::to_string(Def), Flag), Def);
}

bool TPropertiesParams::ReadBoolean(const std::string& Key, bool Def, bool& Flag) {
  return StrToBoolOrDefault(ReadString(Key, Def ? "True" : "False", Flag), Def);
}

TDateTime TPropertiesParams::ReadTime(const std::string& Key, TDateTime Def, bool& Flag) {
  return StrToTimeDef(ReadString(Key, FormatDT("hh:nn:ss", Def), Flag), Def);
}

std::int32_t TPropertiesParams::ForceIntegerIf(const std::string& Key, std::int32_t Def,
                                               std::int32_t Value, bool Condition, bool& Flag) {
  if (!Condition) return ReadInteger(Key, Def, Flag);
  Put(Key, std::to_string(Value));
  Flag = false;
  return Value;
}

void TPropertiesParams::ForceString(const std::string& Key, const std::string& Value) {
  Put(Key, Value);
}

void TPropertiesParams::ForEach(
    const std::function<void(const std::string& Key, const std::string& Value)>& Consumer) {
  for (const auto& key : fKeys) Consumer(key, fStorage.Get(key));
}

TProperties::TProperties(std::int32_t Version)
    : fSubsec(Version >= 1 ? std::to_string(Version) : std::string()) {}

void TProperties::Put(const std::string& Group, TPropertiesGroupGetter Getter,
                      TPropertiesGroupSetter Setter) {
  TPropertiesGroup& group = grouplist.emplace_back();
  group.Name = Group;
  group.fGetter = std::move(Getter);
  group.fSetter = std::move(Setter);
}

void TProperties::Put(const std::string& Group, TPropertiesGroupGetter2 Getter2,
                      TPropertiesGroupSetter2 Setter2) {
  TPropertiesGroup& group = grouplist.emplace_back();
  group.Name = Group;
  group.fGetter2 = std::move(Getter2);
  group.fSetter2 = std::move(Setter2);
}

std::string TProperties::SectionName(const std::string& Section) const {
  std::string name = UpperCaseText(Section);
  if (!fSubsec.empty()) name += "/" + fSubsec;
  return name;
}

std::string TProperties::GroupKey(const std::string& Group, const std::string& Key) {
  return Format("{%s}.%s", Group, Key);
}

void TProperties::WriteGroup(TPropertiesParams& Params, TPropertiesFile& propsfile,
                             const std::string& Section, const std::string& Group) {
  Params.ForEach([&](const std::string& Key, const std::string& Value) {
    propsfile.WriteString(Section, Group.empty() ? Key : GroupKey(Group, Key), Value);
  });
}

// The group's name goes into the pattern as it is: group names are the program's own
// constants, and the unescaped dot after the brace matches any character.
void TProperties::EraseGroupKeys(TPropertiesFile& propsfile, const std::string& Section,
                                 const std::string& Group) {
  const TRegex pattern(Format("{%s}.%s", Group, "([\\w\\W]+)"));
  std::vector<std::string> keys;
  propsfile.ReadSection(Section, keys);
  for (const auto& key : keys)
    if (pattern.IsMatch(key)) propsfile.DeleteIfDiffers(Section, key);
}

void TProperties::Save(TPropertiesFile& propsfile, const std::string& Section,
                       const TPropertiesGroupHook& OnSave) {
  const std::string section = SectionName(Section);
  const std::string base = UpperCaseText(Section);
  const bool initial = !propsfile.SectionExists(section);
  if (!fSubsec.empty()) {
    propsfile.Mark(base, RedirectKey, fSubsec);
  } else {
    propsfile.DeleteIfDiffers(base, RedirectKey);
  }
  TPropertiesParams params;
  for (const auto& group : grouplist) {
    params.Clear();
    bool erase = false;
    if (group.fGetter) {
      group.fGetter(params, erase);
    } else if (group.fGetter2) {
      group.fGetter2(params, initial, erase);
    }
    if (erase) EraseGroupKeys(propsfile, section, group.Name);
    if (OnSave) OnSave(group.Name, params);
    WriteGroup(params, propsfile, section, group.Name);
  }
}

void TProperties::Load(TPropertiesFile& propsfile, const std::string& Section,
                       const TPropertiesGroupHook& OnLoad) {
  const bool initial = !propsfile.SectionExists(Section);
  const std::string section = SectionName(Section);
  std::vector<std::string> keys;
  propsfile.ReadSection(section, keys);

  std::vector<std::unique_ptr<TPropertiesParams>> bags;
  bags.reserve(grouplist.size());
  for (std::size_t i = 0; i < grouplist.size(); ++i)
    bags.push_back(std::make_unique<TPropertiesParams>());
  const auto bagOf = [&](const std::string& Group) -> TPropertiesParams* {
    for (std::size_t i = 0; i < grouplist.size(); ++i)
      if (grouplist[i].Name == Group) return bags[i].get();
    return nullptr;
  };

  if (!keys.empty()) {
    const TRegex pattern(Format("{%s}.%s", "([\\w\\W]+)", "([\\w\\W]*)"));
    for (const auto& key : keys) {
      std::string group;
      std::string name = key;
      if (const auto match = pattern.Search(key)) {
        group = (*match)[1];
        name = (*match)[2];
      }
      TPropertiesParams* bag = bagOf(group);
      if (!bag) continue;
      bag->Put(name, propsfile.ReadString(section, key, {}));
    }
  }

  for (std::size_t i = 0; i < grouplist.size(); ++i) {
    const TPropertiesGroup& group = grouplist[i];
    TPropertiesParams& bag = *bags[i];
    if (OnLoad) OnLoad(group.Name, bag);
    bool complete = false;
    if (group.fSetter) {
      complete = group.fSetter(bag);
    } else if (group.fSetter2) {
      complete = group.fSetter2(bag, initial);
    }
    if (!complete) WriteGroup(bag, propsfile, section, group.Name);
  }
}

void TProperties::Force(TPropertiesFile& propsfile, const std::string& Section,
                        const std::string& Group, const std::string& Key,
                        const std::string& Value) {
  propsfile.WriteString(SectionName(Section), GroupKey(Group, Key), Value, true);
}

bool TProperties::Exists(TPropertiesFile& propsfile, const std::string& Section) {
  return propsfile.SectionExists(SectionName(Section));
}

bool TProperties::Exists(TPropertiesFile& propsfile, const std::string& Section,
                         const std::string& Group, const std::string& Key) {
  return propsfile.ValueExists(SectionName(Section), GroupKey(Group, Key));
}

std::string TProperties::Read(TPropertiesFile& propsfile, const std::string& Section,
                              const std::string& Group, const std::string& Key,
                              const std::string& Def) {
  return propsfile.ReadString(SectionName(Section), GroupKey(Group, Key), Def);
}

}  // namespace qardoa
