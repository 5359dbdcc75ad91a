// Zip archives through libzip: unpacking refuses entries that would leave the target folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/result.hpp"

namespace engine::store {

struct UnzipDef {
    std::filesystem::path archive;
    std::filesystem::path destination;  // created when missing
    std::vector<std::string> members;   // empty = the whole archive
    std::string folder;                 // when set, an archive with a member outside this folder is refused
    std::uint64_t maxMemberBytes = 64ull << 20;
    std::uint64_t maxTotalBytes = 512ull << 20;
};

// Members are unpacked into a staging folder inside `destination` and moved over only when every one
// was read whole, so a refused, damaged or truncated archive leaves nothing behind. Existing files of
// the same names are replaced.
// The result is the relative names of the files written.
Result<std::vector<std::string>> unzip(const UnzipDef& def);

// An archive whose members all lie in one folder, kept unpacked as that folder (the shipped rival runs).
// A stamp file in the folder keeps the archive's size and content hash; while it matches, nothing is
// unpacked. Otherwise the archive is unpacked into a staging folder ".unzip-XXXXXX" in `destination`,
// stamped, and the finished folder replaces `destination/<folder>` by a rename: the live folder is the
// old one or the whole new one, never part of one. Files of the old folder that the archive lacks go.
enum class UnpackOutcome { AlreadyInPlace, Unpacked };
inline constexpr const char* kArchiveStampName = ".archive-stamp";
// `def.folder` names the folder; `def.members` must be empty.
Result<UnpackOutcome> unpackFolderOnce(const UnzipDef& def);
// "size <bytes> sha256 <hex>\n", the stamp's text.
Result<std::string> archiveStamp(const std::filesystem::path& archive);

// Removes the staging folders (".unzip-*") that an unpack killed half-way left in `folder`. Run at
// start-up, before any unpack starts.
void clearStaleStaging(const std::filesystem::path& folder);

struct ZipDef {
    std::filesystem::path archive;   // written atomically
    std::filesystem::path baseDir;   // where the files are read from
    std::vector<std::string> files;  // relative to baseDir; stored under these names
};

Result<> zipFiles(const ZipDef& def);

// The outcome reported to a completion listener, on the loop thread.
struct ZipEvent {
    bool isError = false;
    std::string errorMessage;
    std::vector<std::string> files;  // unpacked names (unzip) or the archive's path (zip)
    bool alreadyInPlace = false;     // unpackFolderOnceAsync: the stamp matched, nothing was written
};
using ZipListener = std::function<void(const ZipEvent&)>;

// The same work on a worker thread; the listener runs when the loop drains engine::MainQueue.
void unzipAsync(UnzipDef def, ZipListener listener);
void unpackFolderOnceAsync(UnzipDef def, ZipListener listener);
void zipFilesAsync(ZipDef def, ZipListener listener);

// Blocks until every job started so far has finished and posted its completion (tests, shut-down).
void waitForZipJobs();

}  // namespace engine::store
