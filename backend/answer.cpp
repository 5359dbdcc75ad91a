// The answer envelope and the shared JSON body reading.
#include "backend/answer.hpp"

namespace backend {

namespace {
constexpr int kMaxDepth = 64;
}

// The replace handler substitutes invalid UTF-8, where the default would throw while the answer is
// being written.
std::string resultBody(const Json& result) {
    return Json{{"result", result}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string errorBody(ErrorCode code, std::string_view text) {
    return Json{{"error", std::string(text)}, {"errorCode", static_cast<int>(code)}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}

Json parseObjectBody(std::string_view body, bool emptyIsObject) {
    // A body of nothing but whitespace counts as empty.
    auto blank = body.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (blank) {
        if (emptyIsObject) return Json::object();
        throw ApiError(ErrorCode::InvalidJson, "The request body is empty; a JSON object was expected.");
    }
    bool tooDeep = false;
    // Once the limit is passed, the guard rejects everything that follows. Rejected input can also
    // come back as discarded, so tooDeep has to be tested before is_discarded for the right error
    // text.
    Json::parser_callback_t guard = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    // The final false turns syntax errors into a discarded value instead of a library exception.
    Json value = Json::parse(body.begin(), body.end(), guard, false);
    if (tooDeep) throw ApiError(ErrorCode::InvalidJson, "The JSON body is nested too deeply.");
    if (value.is_discarded()) throw ApiError(ErrorCode::InvalidJson, "The request body is not valid JSON.");
    if (!value.is_object()) throw ApiError(ErrorCode::InvalidJson, "The request body must be a JSON object.");
    return value;
}

// The friends list holds the friends' addresses and push ids, so it is as private as they are.
bool isPrivateField(std::string_view field) {
    return field == "email" || field == "pushplayerId" || field == "FriendsList";
}

// The first three names must stay in step with isPrivateField. Erasing an absent key does nothing.
void hidePrivateFields(Json& record) {
    for (const char* key : {"email", "pushplayerId", "FriendsList", "password", "sessionToken"})
        record.erase(key);
}

void dropSecrets(Json& fields) {
    for (const char* key : {"password", "sessionToken"}) fields.erase(key);
}

// The result refers into `obj`, which must outlive it. An empty text is accepted.
const std::string& requireString(const Json& obj, const char* field) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null())
        throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + field + "' is required.");
    if (!it->is_string())
        throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + field + "' must be a text.");
    return it->get_ref<const std::string&>();
}

// Only an absent or null field gives the fallback: an empty text is returned as it is, and a wrong
// type still throws.
std::string optionalString(const Json& obj, const char* field, const std::string& fallback) {
    auto it = obj.find(field);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_string())
        throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + field + "' must be a text.");
    return it->get<std::string>();
}

}  // namespace backend
