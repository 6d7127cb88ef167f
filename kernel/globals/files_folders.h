// Whole files and file pieces, folder listing and cleaning, for the kernel's firmware,
// file-transfer and replicator code. No routine raises: a missing file or a refused name
// gives false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qardoa::krn {

// When Folder exists, adds the full names of the files directly in it that match
// "*." + Ext.
void FindFilesByExt(const std::string& Folder, const std::string& Ext,
                    std::vector<std::string>& List);

// Empties Path (trimmed) of empty sub-folders, depth first, and removes Path itself when
// RemoveSelf and nothing is left in it; true when Path was removed. A folder holding any
// file is kept, and so are its parents.
bool RemoveEmptyFolderTree(const std::string& Path, bool RemoveSelf);

// The low and high 32 bits of the file's size; false when it does not exist.
bool GetFileSizeParts(const std::string& FileName, std::int32_t& SizeLow,
                      std::uint32_t* SizeHigh = nullptr);
// The same, and the CRC-8/MAXIM of the whole file from 0; the outputs start at 0.
bool GetFileSizeAndCrc8(const std::string& FileName, std::int32_t& SizeLow,
                        std::uint32_t* SizeHigh, std::int32_t& Crc);

// A Name that stays inside its folder: relative, no ".." part, no control characters.
bool SafeNameInFolder(const std::string& Name);

// Up to Count bytes of "<Folder>/<Name>" from Offset into Buffer. True when Count bytes
// were read, or, with ReadCount, when at least one was. False for a refused Name, a missing
// file, a negative Offset or Count, or a Count beyond Buffer.
bool LoadFileFromDir(const std::string& Folder, const std::string& Name, std::int64_t Offset,
                     std::int32_t Count, std::span<std::uint8_t> Buffer,
                     std::int32_t* ReadCount = nullptr);
// Creates or truncates "<Folder>/<Name>" and writes the first Count bytes of Buffer; false
// for a refused Name, a Count beyond Buffer or a failed write.
bool SaveBufToFileInDir(const std::string& Folder, const std::string& Name, std::int32_t Count,
                        std::span<const std::uint8_t> Buffer);

// Backslashes to slashes, doubled slashes collapsed, a trailing "/".
std::string NormalizeDirPath(const std::string& Path);

}  // namespace qardoa::krn
