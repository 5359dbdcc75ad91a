/*
 * Turns name and text pairs into a deflated zip through libzip. Members are queued in the caller's
 * order, and the real writing waits for the close, so failures before it discard the archive and
 * failures after it delete the temporary file. Both helpers above the writer serve it alone.
 */
#include "archive.hpp"

#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

namespace rivals {

namespace {

// Every member carries this time stamp (2020-01-01 00:00 UTC) and full deflate.
constexpr std::time_t kStamp = 1577836800;

// Copies the message out, because libzip's text belongs to the archive and is gone once that is
// discarded.
std::string archiveError(zip_t* za) {
    return za ? zip_strerror(za) : "unknown error";
}

}  // namespace

bool writeArchive(const std::filesystem::path& target,
                  const std::vector<std::pair<std::string, std::string>>& members, std::string& error) {
    // The zip's DOS time stamps are local time: the tool writes them in UTC so every machine agrees.
    setenv("TZ", "UTC", 1);
    // Changes the zone for the whole process, and it is not put back afterwards.
    tzset();
    std::error_code ec;
    // A failure here is not reported at once; it shows when the archive cannot be opened.
    if (!target.parent_path().empty()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::filesystem::path temp = target.string() + ".part";
    std::filesystem::remove(temp, ec);
    int code = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = "cannot create " + temp.string() + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    for (const auto& [name, text] : members) {
        // The final 0 leaves the text's memory with the caller, so `members` must outlive the
        // close.
        zip_source_t* src = zip_source_buffer(za, text.data(), text.size(), 0);
        // Without the overwrite flag a name that occurs twice fails here.
        const zip_int64_t index = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source only once the add succeeds.
            if (src) zip_source_free(src);
            error = "cannot add " + name + ": " + archiveError(za);
            zip_discard(za);
            return false;
        }
        if (zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), kStamp, 0) != 0 ||
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0) {
            error = "cannot set " + name + ": " + archiveError(za);
            zip_discard(za);
            return false;
        }
    }
    // The buffers above are read here, at close.
    if (zip_close(za) != 0) {
        error = "cannot write " + temp.string() + ": " + archiveError(za);
        // A failed close leaves the handle open, so it still has to be released.
        zip_discard(za);
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + " to " + target.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace rivals
