#include "framework/config/section_store.h"

#include <algorithm>

#include "framework/text/text_case.h"

namespace qardoa {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControlOrBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string_view TrimLine(std::string_view Line) {
  while (!Line.empty() && IsControlOrBlank(Line.front())) Line.remove_prefix(1);
  while (!Line.empty() && IsControlOrBlank(Line.back())) Line.remove_suffix(1);
  return Line;
}

TIniEntry ParseEntry(std::string_view Line) {
  TIniEntry entry;
  const auto equals = Line.find('=');
  if (equals == std::string_view::npos) {
    entry.Key = std::string(Line);
  } else {
    std::string_view key = Line.substr(0, equals);
    while (!key.empty() && IsControlOrBlank(key.back())) key.remove_suffix(1);
    std::string_view value = Line.substr(equals + 1);
    while (!value.empty() && IsControlOrBlank(value.front())) value.remove_prefix(1);
    entry.Key = std::string(key);
    entry.Value = std::string(value);
    entry.HasValue = true;
  }
  entry.Folded = UpperCaseText(entry.Key);
  return entry;
}

}  // namespace

void TSectionStore::Load(std::string_view Bytes) {
  fSections.clear();
  if (Bytes.starts_with(kByteOrderMark)) Bytes.remove_prefix(kByteOrderMark.size());
  TIniSection* current = nullptr;
  bool skipping = true;  // before the first header, or inside a repeated one
  while (!Bytes.empty()) {
    const auto end = Bytes.find('\n');
    const std::string_view raw = Bytes.substr(0, end);
    Bytes.remove_prefix(end == std::string_view::npos ? Bytes.size() : end + 1);
    const std::string_view line = TrimLine(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimLine(line.substr(1, line.size() - 2));
      skipping = SectionExists(name);
      current = skipping ? nullptr : &EnsureSection(name);
      continue;
    }
    if (skipping || current == nullptr) continue;
    current->Entries.push_back(ParseEntry(line));
  }
}

std::string TSectionStore::Text() const {
  std::string text(kByteOrderMark);
  for (const auto& section : fSections) {
    text += "[" + section.Name + "]\n";
    for (const auto& entry : section.Entries) {
      text += entry.Key;
      if (entry.HasValue) text += "=" + entry.Value;
      text += '\n';
    }
    text += '\n';
  }
  return text;
}

TIniSection* TSectionStore::FindSection(std::string_view Section) {
  const std::string folded = UpperCaseText(Section);
  for (auto& section : fSections)
    if (section.Folded == folded) return &section;
  return nullptr;
}

const TIniSection* TSectionStore::FindSection(std::string_view Section) const {
  return const_cast<TSectionStore*>(this)->FindSection(Section);
}

bool TSectionStore::SectionExists(std::string_view Section) const {
  return FindSection(Section) != nullptr;
}

const TIniEntry* TSectionStore::Find(std::string_view Section, std::string_view Key) const {
  const TIniSection* section = FindSection(Section);
  if (!section) return nullptr;
  const std::string folded = UpperCaseText(Key);
  for (const auto& entry : section->Entries)
    if (entry.Folded == folded) return &entry;
  return nullptr;
}

bool TSectionStore::ValueExists(std::string_view Section, std::string_view Key) const {
  return Find(Section, Key) != nullptr;
}

std::vector<std::string> TSectionStore::Keys(std::string_view Section) const {
  std::vector<std::string> keys;
  if (const TIniSection* section = FindSection(Section))
    for (const auto& entry : section->Entries) keys.push_back(entry.Key);
  return keys;
}

TIniSection& TSectionStore::EnsureSection(std::string_view Section) {
  if (TIniSection* section = FindSection(Section)) return *section;
  TIniSection& section = fSections.emplace_back();
  section.Name = std::string(Section);
  section.Folded = UpperCaseText(Section);
  return section;
}

void TSectionStore::SetValue(std::string_view Section, std::string_view Key,
                             std::string_view Value) {
  TIniSection& section = EnsureSection(Section);
  const std::string folded = UpperCaseText(Key);
  auto it = std::find_if(section.Entries.begin(), section.Entries.end(),
                         [&](const TIniEntry& E) { return E.Folded == folded; });
  if (it == section.Entries.end()) {
    TIniEntry& entry = section.Entries.emplace_back();
    entry.Key = std::string(Key);
    entry.Folded = folded;
    it = section.Entries.end() - 1;
  }
  it->Value = std::string(Value);
  it->HasValue = true;
}

bool TSectionStore::DeleteKey(std::string_view Section, std::string_view Key) {
  TIniSection* section = FindSection(Section);
  if (!section) return false;
  const std::string folded = UpperCaseText(Key);
  const auto it = std::find_if(section->Entries.begin(), section->Entries.end(),
                               [&](const TIniEntry& E) { return E.Folded == folded; });
  if (it == section->Entries.end()) return false;
  section->Entries.erase(it);
  return true;
}

}  // namespace qardoa
