// Zip archives through libzip. Unpacking goes through a staging folder so that a refused or broken
// archive leaves nothing behind, and every member name is checked before anything is written.
#include "engine/store/zip.hpp"

#include <openssl/evp.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"

namespace engine::store {
namespace fs = std::filesystem;

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using Member = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// For a failed zip_open, which gives back only a number and no archive to ask. The text belongs to
// `err`, so it is copied into a string before zip_error_fini releases it.
std::string libzipMessage(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// The message lives inside the archive, so it is copied out and must be asked for before `za` is
// discarded.
std::string archiveMessage(zip_t* za) {
    return zip_error_strerror(zip_get_error(za));
}

// A folder beside the final files, removed whatever happens.
struct Staging {
    // Empty until the folder exists; the destructor then has nothing to remove.
    fs::path dir;
    ~Staging() {
        // Takes the error_code overload because an exception must not leave a destructor. A folder
        // that cannot be removed stays for clearStaleStaging.
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// Placed inside the destination so that the later renames stay on one file system. The destination
// must already exist. mkdtemp fills in the X's in place, so `pattern` ends up as the real folder
// name.
Result<fs::path> makeStaging(const fs::path& destination) {
    std::string pattern = (destination / ".unzip-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return makeError(
            "cannot create a staging folder in \"" + destination.string() + "\": " + std::strerror(errno),
            errno);
    return fs::path(pattern);
}

struct Entry {
    zip_uint64_t index;
    std::string name;  // without a trailing '/'
    bool isFolder;
    zip_uint64_t size;
};

// Turns the request into a checked list of entries, in archive order or in the order of
// def.members. It reads only the archive's directory and writes nothing, so a single bad entry
// refuses the whole archive before any file is made.
Result<std::vector<Entry>> pickEntries(zip_t* za, const UnzipDef& def) {
    std::vector<zip_uint64_t> indices;
    if (def.members.empty()) {
        zip_int64_t count = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < count; ++i) indices.push_back(static_cast<zip_uint64_t>(i));
    } else {
        for (const auto& member : def.members) {
            // The lookup is by exact member name, so a folder has to be asked for with its
            // trailing '/'.
            zip_int64_t i = zip_name_locate(za, member.c_str(), ZIP_FL_ENC_GUESS);
            if (i < 0) return makeError("the archive has no member \"" + member + "\"");
            indices.push_back(static_cast<zip_uint64_t>(i));
        }
    }
    std::vector<Entry> entries;
    zip_uint64_t total = 0;
    for (zip_uint64_t i : indices) {
        zip_stat_t st;
        // The name and size are used below, and libzip marks in st.valid which fields it actually
        // filled in.
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return makeError("the archive is damaged: " + archiveMessage(za));
        std::string name = st.name;
        bool isFolder = !name.empty() && name.back() == '/';
        // Folder members end in '/', which safeJoinRelative would refuse as an empty last step:
        // "ais/" becomes "ais". A member named just "/" becomes empty and is refused.
        if (isFolder) name.pop_back();
        // Used only as a check, so the base "." does not matter; the real joins come later with
        // the same name.
        if (!safeJoinRelative(fs::path("."), name))
            return makeError("refused archive entry \"" + std::string(st.name) +
                             "\": it would leave the target folder");
        // Accepts the folder itself and what lies below it. The added '/' matters: with folder
        // "ais", "ais/1.txt" passes but "aisle/1.txt" does not.
        if (!def.folder.empty() && name != def.folder && name.rfind(def.folder + "/", 0) != 0)
            return makeError("refused archive entry \"" + std::string(st.name) + "\": it lies outside \"" +
                             def.folder + "/\"");
        // Tests the size the archive claims; extract counts the real bytes against the same limit.
        if (st.size > def.maxMemberBytes)
            return makeError("refused archive entry \"" + name + "\": larger than " +
                             std::to_string(def.maxMemberBytes) + " bytes");
        // Added up over the picked entries only, so large members that were not asked for do not
        // count.
        total += st.size;
        if (total > def.maxTotalBytes)
            return makeError("refused archive: more than " + std::to_string(def.maxTotalBytes) +
                             " bytes unpacked");
        entries.push_back({i, name, isFolder, st.size});
    }
    return entries;
}

// Copies one member; the size is counted as it is read, since a damaged header may lie about it.
Result<> extract(zip_t* za, const Entry& entry, const fs::path& target, std::uint64_t limit) {
    // Closed on every return path, and before the archive, which the caller still holds.
    Member file(zip_fopen_index(za, entry.index, 0), &zip_fclose);
    if (!file) return makeError("cannot read archive entry \"" + entry.name + "\": " + archiveMessage(za));
    // An archive need not list its folders, so a file such as "a/b.txt" may come without an entry
    // for "a".
    if (auto made = makeDirectories(target.parent_path()); !made) return made;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return makeError("cannot write \"" + target.string() + "\"");
    char buffer[64 * 1024];
    std::uint64_t written = 0;
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            return makeError("the archive is damaged at \"" + entry.name +
                             "\": " + zip_error_strerror(zip_file_get_error(file.get())));
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        // Tested before the block is written, so the file on disk never grows past the limit.
        // `limit` is the general member limit, not the size stated for this entry.
        if (written > limit)
            return makeError("refused archive entry \"" + entry.name + "\": larger than its limit");
        out.write(buffer, n);
        if (!out) return makeError("cannot write \"" + target.string() + "\"");
    }
    // The last buffered bytes may go out only at close, so a full disk can show up here first; the
    // stream is tested again for that.
    out.close();
    if (!out) return makeError("cannot write \"" + target.string() + "\"");
    return {};
}

// Reads every picked member into `dir`; a failure leaves what was written for the caller's staging to remove.
Result<std::vector<std::string>> extractAll(zip_t* za, const std::vector<Entry>& entries, const fs::path& dir,
                                            std::uint64_t limit) {
    // Files only: folders are created but not listed, and this list becomes unzip's result.
    std::vector<std::string> written;
    for (const Entry& e : entries) {
        // The plain join relies on pickEntries having checked e.name.
        fs::path target = dir / e.name;
        if (e.isFolder) {
            if (auto made = makeDirectories(target); !made) return made.error();
            continue;
        }
        if (auto done = extract(za, e, target, limit); !done) return done.error();
        written.push_back(e.name);
    }
    return written;
}

// Two digits per byte, high half first: 0xa5 gives 10, 'a', then 5, '5'.
std::string hexOf(const unsigned char* bytes, unsigned int count) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// Opens the archive, picks its members and reads them whole into a fresh staging folder in the
// destination (`staging` owns it from then on): the shared first half of both unpacks.
struct Staged {
    // Holds folders as well as files, so unzip can also recreate empty folders; `written` has the
    // files alone.
    std::vector<Entry> entries;
    std::vector<std::string> written;
};
// `staging` belongs to the caller because the files must outlive this call: the caller moves out
// what it wants, and the rest goes when `staging` does.
Result<Staged> extractToStaging(const UnzipDef& def, Staging& staging) {
    int code = 0;
    // ZIP_CHECKCONS adds consistency checks at opening, so some damaged archives fail here. The
    // archive is only read, so zip_discard is enough to release it.
    Archive za(zip_open(def.archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
    if (!za)
        return makeError("cannot open archive \"" + def.archive.string() + "\": " + libzipMessage(code),
                         code);
    // Comes before any folder is made, so a refused archive leaves the destination untouched.
    auto entries = pickEntries(za.get(), def);
    if (!entries) return entries.error();
    if (auto made = makeDirectories(def.destination); !made) return made.error();
    auto stagingDir = makeStaging(def.destination);
    if (!stagingDir) return stagingDir.error();
    // Handed over before extraction starts, so a failure halfway still gets its files removed.
    staging.dir = stagingDir.value();
    auto written = extractAll(za.get(), entries.value(), staging.dir, def.maxMemberBytes);
    if (!written) return written.error();
    return Staged{std::move(entries.value()), std::move(written.value())};
}

}  // namespace

// Merges into the destination: files of the same name are replaced and others stay.
// unpackFolderOnce instead swaps a whole folder.
Result<std::vector<std::string>> unzip(const UnzipDef& def) {
    // Declared first so that it lives until the moves below are done.
    Staging staging;
    auto staged = extractToStaging(def, staging);
    if (!staged) return staged.error();

    // Every member read whole: now move them over the destination's files.
    for (const Entry& e : staged.value().entries) {
        fs::path final = def.destination / e.name;
        std::error_code ec;
        if (e.isFolder) {
            fs::create_directories(final, ec);
        } else {
            // Needed for members whose folder has no entry of its own. The rename runs only if
            // this succeeded, so ec keeps the first error.
            fs::create_directories(final.parent_path(), ec);
            if (!ec) fs::rename(staging.dir / e.name, final, ec);
        }
        if (ec) return makeError("cannot put \"" + e.name + "\" in place: " + ec.message(), ec.value());
    }
    return staged.value().written;
}

// Describes the archive by its byte count and the SHA-256 of its content, so a changed archive of
// the same size still gets a new stamp. The path and file time play no part, and a copied archive
// keeps its stamp.
Result<std::string> archiveStamp(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return makeError("cannot read archive \"" + archive.string() + "\"");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return makeError("no SHA-256 digest");
    char buffer[64 * 1024];
    std::uint64_t size = 0;
    // The last read is usually short and sets the failure flag, yet gcount() still tells how many
    // bytes arrived. A 100 KiB file gives 65536 and then 36864 bytes, and both are hashed before
    // the loop ends.
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        size += n;
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer, n) != 1) return makeError("no SHA-256 digest");
    }
    // Tells a real read error from the ordinary end of the file, which also stops the loop.
    if (in.bad()) return makeError("cannot read archive \"" + archive.string() + "\"");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return makeError("no SHA-256 digest");
    return "size " + std::to_string(size) + " sha256 " + hexOf(digest, length) + "\n";
}

// Compares the archive's stamp with the one kept in the live folder and unpacks only when they
// differ. The archive is hashed in full on each call, even when nothing needs unpacking. A new
// unpack replaces the whole folder, so files added or changed inside it are lost.
Result<UnpackOutcome> unpackFolderOnce(const UnzipDef& def) {
    // The folder must be a single step such as "ais", since it is swapped by one rename; "ais/3"
    // is refused. A partial member list is refused because the stamp speaks for the whole archive.
    if (def.folder.empty() || !def.members.empty() || !safeJoin(def.destination, def.folder))
        return makeError("an archive unpacked once needs one plain folder and all its members");
    const fs::path live = def.destination / def.folder;
    auto stamp = archiveStamp(def.archive);
    if (!stamp) return stamp.error();
    // A missing or unreadable stamp is no error here; it simply leads to a new unpack. Only the
    // stamp is compared, not the files beside it.
    if (auto kept = readFile(live / kArchiveStampName); kept && kept.value() == stamp.value())
        return UnpackOutcome::AlreadyInPlace;

    Staging staging;
    if (auto staged = extractToStaging(def, staging); !staged) return staged.error();
    // An archive of no members still leaves its folder, to hold the stamp.
    if (auto made = makeDirectories(staging.dir / def.folder); !made) return made.error();
    // The stamp travels inside the folder: the one rename below puts content and stamp in place together.
    if (auto stamped = writeFileAtomic(staging.dir / def.folder / kArchiveStampName, stamp.value()); !stamped)
        return stamped.error();

    // The old folder moves into the staging folder, which goes when this returns; a kill between the two
    // renames leaves no live folder and no stamp, so the next start unpacks again.
    std::error_code ec;
    // Looks at the link itself, so a dangling symbolic link still counts as present and is moved
    // aside.
    if (fs::symlink_status(live, ec).type() != fs::file_type::not_found) {
        // Renaming a folder onto one that is not empty fails, so the old one has to leave first.
        fs::rename(live, staging.dir / ".replaced", ec);
        if (ec) return makeError("cannot move \"" + live.string() + "\" aside: " + ec.message(), ec.value());
    }
    fs::rename(staging.dir / def.folder, live, ec);
    if (ec) return makeError("cannot put \"" + live.string() + "\" in place: " + ec.message(), ec.value());
    return UnpackOutcome::Unpacked;
}

// Removes staging folders left by a process that was killed before ~Staging could run. It matches
// on the prefix makeStaging uses, so it must not run while an unpack into the same folder is under
// way. A folder that is missing or cannot be opened is passed over silently.
void clearStaleStaging(const fs::path& folder) {
    std::vector<fs::path> stale;  // listed first: the folder is not changed while it is read
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".unzip-", 0) == 0) stale.push_back(it->path());
    for (const auto& path : stale) {
        // Separate for each folder, so one that cannot be removed only logs a warning and the rest
        // are still tried.
        std::error_code removed;
        fs::remove_all(path, removed);
        if (removed)
            log::warn("cannot remove the unpack left over in " + path.string() + ": " + removed.message());
    }
}

// Each name in def.files serves twice: as a path below baseDir and as the member name in the
// archive. Any failure before zip_close discards the new archive unwritten.
Result<> zipFiles(const ZipDef& def) {
    if (def.files.empty()) return makeError("nothing to put in archive \"" + def.archive.string() + "\"");
    if (!def.archive.parent_path().empty())
        if (auto made = makeDirectories(def.archive.parent_path()); !made) return made;
    int code = 0;
    // libzip writes into a temporary file and renames it at zip_close, so a failure keeps the old archive.
    Archive za(zip_open(def.archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code), &zip_discard);
    if (!za)
        return makeError("cannot create archive \"" + def.archive.string() + "\": " + libzipMessage(code),
                         code);
    for (const auto& name : def.files) {
        // Keeps the sources inside baseDir and also keeps member names to the form that
        // pickEntries accepts.
        auto source = safeJoinRelative(def.baseDir, name);
        if (!source) return source.error();
        // Folders fail this test too, so only regular files can be added.
        if (!fileExists(source.value()))
            return makeError("cannot add \"" + source.value().string() + "\": no such file");
        // Start 0 and length -1 mean the whole file. The content is read at zip_close, so the
        // source files must stay in place until then.
        zip_source_t* src = zip_source_file_create(source.value().c_str(), 0, -1, nullptr);
        if (!src) return makeError("cannot read \"" + source.value().string() + "\"");
        // A name listed twice replaces its earlier member instead of failing.
        if (zip_file_add(za.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over `src` only when the add succeeds, so after a failure it must
            // be freed here, and after a success it must not.
            zip_source_free(src);
            return makeError("cannot add \"" + name + "\": " + archiveMessage(za.get()));
        }
    }
    // The archive is actually written here. On failure zip_close leaves `za` allocated, so its
    // message can still be read and the deleter then discards it.
    if (zip_close(za.get()) != 0)
        return makeError("cannot write archive \"" + def.archive.string() +
                         "\": " + archiveMessage(za.get()));
    za.release();  // zip_close freed it
    return {};
}

}  // namespace engine::store
