// Reading the level data files, with every fault reported by file and field.
#include "levels/level_library.hpp"

#include <fstream>
#include <sstream>

#include "engine/store/json_text.hpp"
#include "levels/level_layout_read.hpp"

namespace qv {
namespace {

// Parses a file, returning the document or filling `error`.
std::optional<nlohmann::json> parseFile(const std::filesystem::path& file,
                                        std::optional<LevelDataError>& error) {
    // Binary mode hands the parser the bytes as they are on disk, with no line-end translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = LevelDataError{file.string(), "", "cannot be read"};
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto doc = engine::store::parseJsonText(text.str(), file.string());
    // A discarded document is how the parser reports bad text without throwing. The field stays
    // empty here, since the fault belongs to the file as a whole.
    if (doc.is_discarded()) {
        error = LevelDataError{file.string(), "", "is not valid JSON"};
        return std::nullopt;
    }
    return doc;
}

bool validLevel(int n) {
    return n >= 1 && n <= kLevelCount;
}

}  // namespace

// Either `value` or `error` is set on return, not both: parseFile fills the error for an
// unreadable or malformed file, and a FieldError from readLevelShape gains the file name here.
// Other exceptions pass through to the caller.
ShapeFile readShapeFile(const std::filesystem::path& file) {
    ShapeFile out;
    auto doc = parseFile(file, out.error);
    if (!doc) return out;
    try {
        out.value = readLevelShape(*doc);
    } catch (const detail::FieldError& e) {
        out.error = LevelDataError{file.string(), e.field, e.what()};
    }
    return out;
}

LayoutFile readLayoutFile(const std::filesystem::path& file, int level, ContentSize size) {
    LayoutFile out;
    auto doc = parseFile(file, out.error);
    if (!doc) return out;
    try {
        out.value = readLevelLoad(*doc, level, size);
    } catch (const detail::FieldError& e) {
        out.error = LevelDataError{file.string(), e.field, e.what()};
    }
    return out;
}

LevelLibrary::LevelLibrary(std::filesystem::path dataDir, ContentSize size)
    : dir_(std::move(dataDir)), size_(size) {}

Loaded<const LevelShape> LevelLibrary::level(int n) {
    Loaded<const LevelShape> out;
    if (!validLevel(n)) {
        out.error = LevelDataError{"level" + std::to_string(n), "", "no such level"};
        return out;
    }
    // Levels count from 1 and slots from 0, so level 18 lives in slot 17. The range check has to
    // come before this index.
    auto& slot = shapes_[static_cast<std::size_t>(n - 1)];
    // A failed read leaves the slot empty, so the next call tries the file again. After a success
    // the unique_ptr keeps the object in place, and the returned pointer stays good as long as the
    // library holds it.
    if (!slot) {
        ShapeFile file = readShapeFile(dir_ / ("level" + std::to_string(n) + ".json"));
        if (!file.value) {
            out.error = file.error;
            return out;
        }
        slot = std::make_unique<LevelShape>(std::move(*file.value));
    }
    out.value = slot.get();
    return out;
}

Loaded<LevelLoad> LevelLibrary::levelLoad(int n) {
    Loaded<LevelLoad> out;
    if (!validLevel(n)) {
        out.error = LevelDataError{"levelLoad" + std::to_string(n), "", "no such level"};
        return out;
    }
    auto& slot = layouts_[static_cast<std::size_t>(n - 1)];
    if (!slot) {
        LayoutFile file = readLayoutFile(dir_ / ("levelLoad" + std::to_string(n) + ".json"), n, size_);
        if (!file.value) {
            out.error = file.error;
            return out;
        }
        slot = std::make_unique<LevelLoad>(std::move(*file.value));
    }
    out.value = slot.get();
    return out;
}

bool LevelLibrary::chooseGravity(int n, const std::string& gravity) {
    // Loading the layout first also proves that n is in range before `chosen_` is indexed. For a
    // level whose default is "norm", choosing "zero" answers true and choosing "norm" answers
    // false; both are stored.
    if (levelLoad(n)) chosen_[static_cast<std::size_t>(n - 1)] = gravity;
    return gravity != defaultGravityType(n);
}

std::string LevelLibrary::chosenGravity(int n) {
    auto layout = levelLoad(n);
    if (!layout) return {};
    const std::string& chosen = chosen_[static_cast<std::size_t>(n - 1)];
    return chosen.empty() ? layout->gravityType : chosen;
}

LevelLibrary& LevelLibrary::shared(ContentSize size) {
    static LevelLibrary library(std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "data", size);
    return library;
}

}  // namespace qv
