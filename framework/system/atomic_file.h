// Whole-file reads and crash-safe rewrites of shared text files.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qardoa {

// Makes the creation, rename or removal of an entry of Folder durable; best effort.
void SyncFolder(const std::string& Folder);

// The whole file; false with nothing read when it does not exist. Any other failure
// raises ESystemException.
bool ReadWholeFile(const std::string& Path, std::string& Bytes);

// The path a write to Path lands on: symbolic links followed to their final target (which
// need not exist yet); Path itself when it is no link.
std::string ResolveWriteTarget(const std::string& Path);

// Replaces the file's contents with Bytes so that a crash or a full disk leaves either the
// old or the new file, never a torn one: the bytes go to a temporary file in the same
// folder, are flushed to disk and renamed over the target (a symbolic link is resolved
// first, so the link stays). An existing file keeps its mode and owner; a new file gets
// NewFileMode. Raises ESystemException and leaves the old file as it was.
void WriteFileAtomically(const std::string& Path, std::string_view Bytes, mode_t NewFileMode);

}  // namespace qardoa
