// The in-memory model of a configuration file: ordered sections of ordered entries, and
// the file format every program that shares such a file reads and writes.
//
// Reading (Load):
//   - UTF-8; a leading byte-order mark is skipped;
//   - each line is taken without its line end and without leading and trailing characters
//     of code 32 or below;
//   - empty lines, lines starting with ";" and lines before the first header are dropped;
//   - "[name]" is a header (name without surrounding blanks); a name equal to an earlier
//     section's, letter case aside, opens nothing and the lines up to the next header go;
//   - any other line is an entry: split at the first "=" into the key (trailing blanks
//     cut) and the value (leading blanks cut), or, without "=", a key without a value.
// Writing (Text): the byte-order mark, then per section "[name]", its entries as
// "key=value" or the bare key, and one empty line; LF after every line.
//
// Names compare without regard to letter case (text_case.h) and keep the case in which
// they were first read or created. Lookups act on the first entry of a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qardoa {

struct TIniEntry {
  std::string Key;
  std::string Value;
  bool HasValue = false;
  std::string Folded;  // Key upper-cased, for lookups
};

struct TIniSection {
  std::string Name;
  std::vector<TIniEntry> Entries;
  std::string Folded;
};

class TSectionStore {
 public:
  TSectionStore() = default;
  explicit TSectionStore(std::string AFileName) : fFileName(std::move(AFileName)) {}

  // The path the model belongs to.
  const std::string& FileName() const noexcept { return fFileName; }

  // Replaces the model with the sections of the file text.
  void Load(std::string_view Bytes);
  // The file text of the model.
  std::string Text() const;

  const std::vector<TIniSection>& Sections() const noexcept { return fSections; }
  bool SectionExists(std::string_view Section) const;
  // True when the section has an entry with the key, with or without a value.
  bool ValueExists(std::string_view Section, std::string_view Key) const;
  // The first entry with the key, or none.
  const TIniEntry* Find(std::string_view Section, std::string_view Key) const;
  // The keys of the section in entry order; none for a missing section.
  std::vector<std::string> Keys(std::string_view Section) const;

  // Stores Value in the first entry with the key, creating the section and appending the
  // entry when missing.
  void SetValue(std::string_view Section, std::string_view Key, std::string_view Value);
  // Removes the first entry with the key; false when there was none.
  bool DeleteKey(std::string_view Section, std::string_view Key);
  // The section, created at the end when missing.
  TIniSection& EnsureSection(std::string_view Section);

 private:
  TIniSection* FindSection(std::string_view Section);
  const TIniSection* FindSection(std::string_view Section) const;

  std::string fFileName;
  std::vector<TIniSection> fSections;
};

}  // namespace qardoa
