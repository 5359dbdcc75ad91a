// Whole-file operations on POSIX calls, so an atomic write can flush before it renames.
#include "engine/store/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine::store {
namespace fs = std::filesystem;

namespace {

// The caller passes err in rather than this reading errno, because clean-up calls such as close
// and unlink may change errno before the message is built. The number also becomes the Error's
// code.
Error systemError(const std::string& what, const fs::path& path, int err) {
    return makeError(what + " \"" + path.string() + "\": " + std::strerror(err), err);
}

}  // namespace

// Follows symbolic links; a missing path or a failed lookup both count as false.
bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

Result<std::string> readFile(const fs::path& path) {
    std::error_code ec;
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
    // refused by name here.
    if (fs::is_directory(path, ec))
        return makeError("cannot read \"" + path.string() + "\": it is a folder", EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in) return systemError("cannot open", path, errno ? errno : ENOENT);
    std::ostringstream out;
    // An empty file sets a failure flag on `out`, not on `in`, so it passes the check below and
    // gives an empty string.
    out << in.rdbuf();
    if (in.bad()) return systemError("cannot read", path, errno ? errno : EIO);
    return out.str();
}

Result<> makeDirectories(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Tests ec and not the returned bool, which is false also when the folder was already there.
    if (ec) return makeError("cannot create folder \"" + folder.string() + "\": " + ec.message(), ec.value());
    return {};
}

Result<> writeFileAtomic(const fs::path& path, std::string_view bytes) {
    if (path.filename().empty()) return makeError("cannot write \"" + path.string() + "\": no file name");
    fs::path parent = path.parent_path();
    if (!parent.empty())
        if (auto made = makeDirectories(parent); !made)
            return makeError("cannot write \"" + path.string() + "\": " + made.error().message,
                             made.error().code);

    // The temporary file sits in the same folder because rename is atomic only within one file
    // system: "a/save.json" is written as "a/.save.json.XXXXXX". mkstemp replaces the X's in this
    // very string, so later calls use the real name.
    std::string temp = (parent / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return systemError("cannot create a temporary file for", path, errno);
    ::fchmod(fd, 0644);

    auto abandon = [&](const char* what) {
        // Saved first, since close and unlink may overwrite it.
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Result<>(systemError(what, path, err));
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked: if 4 of 10 go out, p moves on 4 and left becomes 6.
    // Empty input skips the loop and produces an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Must come before the rename, or a crash could leave the final name pointing at data that
    // never reached the disk.
    if (::fsync(fd) != 0) return abandon("cannot flush");
    // Not routed through abandon, which would close the same descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return systemError("cannot close", path, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return systemError("cannot replace", path, err);
    }
    return {};
}

Result<bool> removeFile(const fs::path& path) {
    std::error_code ec;
    // fs::remove would also delete an empty folder, so folders are turned away first.
    if (fs::is_directory(path, ec))
        return makeError("cannot remove \"" + path.string() + "\": it is a folder", EISDIR);
    bool removed = fs::remove(path, ec);
    if (ec) return makeError("cannot remove \"" + path.string() + "\": " + ec.message(), ec.value());
    return removed;
}

Result<std::vector<std::string>> listDirectory(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return makeError("cannot list \"" + folder.string() + "\": " + ec.message(), ec.value());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // A failed increment also turns the iterator into the end iterator, so the loop can stop
    // without reaching its own check.
    if (ec) return makeError("cannot list \"" + folder.string() + "\": " + ec.message(), ec.value());
    // The system lists entries in no fixed order. The sort compares bytes, so "10.txt" comes
    // before "2.txt".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine::store
