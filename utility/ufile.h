#pragma once
// Small file and folder helpers. Paths are UTF-8; "/" is the separator.

#include <cstdint>
#include <string>

namespace utility::ufile {

// Flags of `moveFile`, with the values callers know from the system's own move call.
inline constexpr unsigned kMoveReplaceExisting = 0x1;
inline constexpr unsigned kMoveCopyAllowed = 0x2;
inline constexpr unsigned kMoveWriteThrough = 0x8;

bool exists(const std::string& path);

// Creates the folder and every missing parent; true also when it already exists.
bool makeDir(const std::string& path);

// Renames `from` to `to`. Without kMoveReplaceExisting an existing target is kept and the move fails;
// with kMoveCopyAllowed a move across file systems copies and then removes the source.
bool moveFile(const std::string& from, const std::string& to, unsigned flags);

bool removeFile(const std::string& path);

// Removes the folder with everything below it; a failed file is logged and the walk goes on. The result
// is that of removing the folder itself.
bool removeDir(const std::string& path);

// Folder of the program's own file (ownExecutablePath), ending with "/"; empty when it cannot be read.
std::string getExeDir();

// Text after the last "/" (else the last "\"); empty when neither occurs. Without `keepExtension` the
// text is cut before its last ".".
std::string getBaseName(const std::string& path, bool keepExtension);

// The per-user application-data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string getAppDataDir();
// The same folder ending with "/".
std::string getAppDataDirWithSlash();

// The last "." of the last path component and what follows it; empty without one.
std::string getExtension(const std::string& path);

// Size of an existing file that can be opened for reading.
bool getFileSize(const std::string& path, std::uint64_t& size);

// Creates the folder 0700 (and missing parents as makeDir does); an existing folder of this user is
// narrowed to 0700. For folders that hold what only the user may read, such as the log.
bool makePrivateDir(const std::string& path);

// The first private folder (no trailing "/"; a real folder owned by this user with mode 0700): the
// `runtimeHome` folder when absolute; else "mirelo-<uid>" in `sharedTemp`, created 0700 and checked the
// same way; else the same name in `cacheHome` (created with its parents). Empty when none is private.
std::string privateRuntimeFolder(const std::string& runtimeHome, const std::string& sharedTemp,
                                 const std::string& cacheHome);
// The per-user runtime folder: privateRuntimeFolder of $XDG_RUNTIME_DIR, /tmp and the user's cache
// folder ($XDG_CACHE_HOME when absolute, else ~/.cache).
std::string runtimeDir();

}  // namespace utility::ufile
