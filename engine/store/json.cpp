// JSON parsing and writing that turn nlohmann's exceptions into error values.
#include "engine/store/json.hpp"

#include "engine/store/files.hpp"

namespace engine::store {

// The two limit refusals get their own messages; a syntax error is caught by the is_discarded()
// test. None of the messages names the source, so readJsonFile adds the path itself.
Result<Json> parseJson(std::string_view text, std::string_view source) {
    JsonRefusal why = JsonRefusal::None;
    Json value = parseJsonText(text, source, {}, &why);
    if (why == JsonRefusal::TooDeep) return makeError("JSON nested too deeply");
    if (why == JsonRefusal::TooLarge) return makeError("JSON text too large");
    if (value.is_discarded()) return makeError("not valid JSON");
    return value;
}

Result<Json> parseJsonField(const Json& object, std::string_view key) {
    if (!object.is_object())
        return makeError("cannot read field \"" + std::string(key) + "\": not a JSON object");
    auto it = object.find(key);
    if (it == object.end()) return makeError("field \"" + std::string(key) + "\" is missing");
    // Already decoded, so it is copied out without a second parse.
    if (it->is_object() || it->is_array()) return *it;
    if (!it->is_string()) return makeError("field \"" + std::string(key) + "\" holds no JSON text");
    // The inner text passes the same size and depth limits as a whole document. Any JSON value is
    // accepted, so the text "5" gives the number 5.
    auto inner = parseJson(it->get_ref<const std::string&>());
    if (!inner) return makeError("field \"" + std::string(key) + "\" holds text that is not valid JSON");
    return inner;
}

std::string dumpJson(const Json& value) {
    // An indent of -1 puts everything on one line.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<Json> readJsonFile(const std::filesystem::path& path) {
    auto text = readFile(path);
    // Keeps the errno code from readFile, while a parse failure below carries -1.
    if (!text) return text.error();
    auto value = parseJson(text.value(), path.string());
    if (!value) return makeError("\"" + path.string() + "\": " + value.error().message);
    return value;
}

Result<> writeJsonFile(const std::filesystem::path& path, const Json& value) {
    return writeFileAtomic(path, dumpJson(value));
}

}  // namespace engine::store
