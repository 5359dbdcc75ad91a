// File storage routes and the deleteChallenge routine.
#include "backend/files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "backend/crypto.hpp"

namespace backend::files {

namespace {

// The media types the game's client uploads; anything else is refused.
constexpr const char* kMediaTypes[] = {
    "text/plain",  "image/jpeg",      "image/png",          "video/quicktime",   "video/mp4",
    "video/x-m4v", "application/zip", "application/msword", "application/excel", "application/pdf"};

// Reduces the header to the bare lower-case type, so "Image/PNG; q=1" becomes "image/png". The
// result is stored with the upload and is the type download() later answers with. A request
// without the header yields an empty text, which no entry of the list equals, so it is refused
// too.
std::string mediaType(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // Without a ';' find() gives npos and substr() keeps the whole text.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::none_of(std::begin(kMediaTypes), std::end(kMediaTypes),
                     [&](const char* t) { return type == t; }))
        throw ApiError(ErrorCode::UnsupportedFileType, "Unsupported file type: '" + type + "'.");
    return type;
}

// Keeps the readable part of the client's file name; the stored name's random prefix makes it unique.
std::string readablePart(std::string name) {
    // Either kind of separator ends the folder part, so a full path from any device is cut to its
    // last component.
    auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // Works byte by byte: a two-byte UTF-8 letter becomes two underscores.
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    // The tail is kept, not the head, so that the extension survives.
    if (name.size() > 80) name = name.substr(name.size() - 80);
    return name.empty() ? "file" : name;
}

// What deletion and download need of a `_files` row; `filename` is also the file's name on disk
// under filesDir.
struct FileRow {
    std::int64_t id = 0;
    std::string filename, owner, mediaType;
};

// `column` goes into the SQL text itself, so it must be a literal from this code ("id" or
// "filename"), never request data; only `key` is bound.
std::optional<FileRow> findFile(SQLite::Database& con, const char* column, const Json& key) {
    SQLite::Statement st(
        con, std::string("SELECT id, filename, owner, media_type FROM _files WHERE ") + column + " = ?");
    bindJson(st, 1, key);
    if (!st.executeStep()) return std::nullopt;
    return FileRow{st.getColumn(0).getInt64(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                   st.getColumn(3).getString()};
}

// The row comes from an earlier read, so it may be gone by now; the DELETE then matches nothing,
// which is no error.
void deleteStored(Call& call, const FileRow& file) {
    if (file.owner != call.requireUser())
        throw ApiError(ErrorCode::Forbidden, "You may delete only your own files.");
    call.app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(con, "DELETE FROM _files WHERE id = ?");
        st.bind(1, file.id);
        st.exec();
    });
    // The row goes first, so download() stops finding the name before the file disappears. The
    // error_code form does not throw, so a file already missing cannot fail a request whose row is
    // deleted.
    std::error_code ec;
    std::filesystem::remove(call.app.filesDir / file.filename, ec);
}

// Takes either a whole-number `id` or `baseDir` with `fileName`; when `id` is present the other
// two are not looked at. Both ways end in deleteStored(), which checks the owner.
Json deleteChallenge(Call& call) {
    call.requireUser();
    Json input = call.body();
    if (auto id = input.find("id"); id != input.end()) {
        // A text such as "7" is refused rather than converted, and so is 7.0.
        if (!id->is_number_integer())
            throw ApiError(ErrorCode::IncorrectType, "The field 'id' must be a whole number.");
        auto file = call.app.db.read([&](SQLite::Database& con) { return findFile(con, "id", *id); });
        if (!file) throw ApiError(ErrorCode::NotFound, "File not found.");
        deleteStored(call, *file);
        return "file deleted - all done";
    }
    std::string baseDir = requireString(input, "baseDir");
    std::string fileName = requireString(input, "fileName");
    if (baseDir != "files")
        throw ApiError(ErrorCode::InvalidFileName, "baseDir must be the folder \"files\".");
    if (!isStoredName(fileName))
        throw ApiError(ErrorCode::InvalidFileName, "fileName must be a single file name.");
    // The request's name serves only as a look-up key; the path to remove is built from the row
    // found.
    auto file = call.app.db.read([&](SQLite::Database& con) { return findFile(con, "filename", fileName); });
    if (!file) throw ApiError(ErrorCode::NotFound, "File not found.");
    deleteStored(call, *file);
    return "deleteChallenge" + fileName;
}

}  // namespace

// With no separator allowed, an accepted name is one component directly under filesDir. "../x"
// fails on its leading dot and "a/b" on the slash, while "a..b" passes.
bool isStoredName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Checks come first, then the file, then its row, so a row is not visible before the file has its
// final name.
Json upload(Call& call) {
    const std::string& user = call.requireUser();
    // A route without a folder group leaves `dir` empty, which skips the name check.
    std::string dir = call.match.size() > 1 ? call.capture(1) : std::string();
    if (!dir.empty() && !isSafeName(dir))
        throw ApiError(ErrorCode::InvalidFileName,
                       "The folder name may hold only letters, digits and underscore.");
    std::string type = mediaType(call.req);
    std::string original = call.req.get_header_value("filename");
    // The prefix also puts a hex digit in front, so the name passes isStoredName() even if cutting
    // to 80 bytes left a leading dot.
    std::string name = randomHex(16) + "_" + readablePart(original);
    // Every file lies flat in the one files folder, so its download address is the base plus its name;
    // the client's folder is kept as a note.
    auto tmp = call.app.filesDir / (name + ".part");
    {
        std::ofstream out(tmp, std::ios::binary);
        out.write(call.bodyText.data(), static_cast<std::streamsize>(call.bodyText.size()));
        if (!out) throw std::runtime_error("the upload could not be written");
    }
    // The block above has closed the stream. The bytes were gathered under the ".part" name, so
    // the final name appears in one step.
    std::filesystem::rename(tmp, call.app.filesDir / name);
    std::int64_t id = call.app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(
            con,
            "INSERT INTO _files(filename, dir, original, media_type, size, owner, created_at) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)");
        SQLite::bind(st, name, dir, original, type, static_cast<std::int64_t>(call.bodyText.size()), user,
                     static_cast<std::int64_t>(nowMs()));
        st.exec();
        // Read inside the transaction: the row id belongs to the shared writing connection, and
        // another writer could insert as soon as the lock is released.
        return static_cast<std::int64_t>(con.getLastInsertRowid());
    });
    return {{"file", name}, {"name", name}, {"id", id}, {"url", call.app.publicUrl + "/files/" + name}};
}

Json runRoutine(Call& call) {
    std::string name = call.capture(1);
    if (name == "deleteChallenge") return deleteChallenge(call);
    throw ApiError(ErrorCode::UnknownRoutine, "Unknown server routine: '" + name + "'.");
}

// Works on the raw request and response, without a Call, so it asks for no session and writes its
// own 404. A malformed name skips the query and gets the same answer as an unknown one.
void download(Backend& app, const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1].str();
    std::optional<FileRow> file;
    if (isStoredName(name))
        file = app.db.read([&](SQLite::Database& con) { return findFile(con, "filename", name); });
    std::ifstream in;
    if (file) in.open(app.filesDir / file->filename, std::ios::binary);
    // Both tests are needed: a stream that was never opened still counts as good, so `!in` covers
    // only a row whose file cannot be opened.
    if (!file || !in) {
        res.status = 404;
        res.set_content(errorBody(ErrorCode::NotFound, "File not found."), "application/json");
        return;
    }
    // The whole file is read into memory. The extra parentheses keep this from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_content(std::move(bytes), file->mediaType);
}

}  // namespace backend::files
