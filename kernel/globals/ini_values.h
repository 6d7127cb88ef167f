// INI values of the kernel's own small files, and the per-computer file that gives this
// kernel its label and number: "<configuration folder>/<host name>.conf", section
// "Registry", keys "Label" and "ID".
//
// A small file lives in the program's cache folder ("<cache folder>/<IniFile>") unless
// FullPath says IniFile is the whole path. Saves of one file are serialised, and each writes
// a temporary file that replaces the old one, so concurrent saves neither lose a value nor
// leave a torn file. No routine raises; failures are logged with KrnLogError.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The integer of the key; Default when the file, section or key is missing or the value is
// no integer.
std::int32_t ReadValueFromIniFile(const std::string& IniFile, const std::string& Section,
                                  const std::string& ParamName, std::int32_t Default,
                                  bool FullPath);
void SaveValue2IniFile(const std::string& IniFile, const std::string& Section,
                       const std::string& ParamName, std::int32_t Value, bool FullPath);
void SaveStr2IniFile(const std::string& IniFile, const std::string& Section,
                     const std::string& ParamName, const std::string& Value, bool FullPath);

// The template of the per-computer file ("%s" the host name); by default the
// configuration folder, "/" and "%s.conf".
std::string GetThisComputerFileTemplate();
void SetThisComputerFileTemplate(std::string Template);
// The per-computer file of this host.
std::string ThisComputerFileName();

// Label (empty on any error) and Id (0 on any error or when absent) from the per-computer
// file; its folder is created when missing.
void ReadThisComputerParams(std::string& Label, std::int32_t& Id);
// Writes Label and Id into the per-computer file.
void SaveThisComputerParams(const std::string& Label, std::int32_t Id);

}  // namespace qardoa::krn
