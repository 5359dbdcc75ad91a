// Push relay routes.
#include "backend/push.hpp"

namespace backend::push {

namespace {

constexpr std::size_t kMaxRecipients = 1000;

// Headings and contents are a text or a record of texts by language, as the push service takes them.
std::string textOrLanguages(const Json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || it->is_null())
        throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + field + "' is required.");
    if (it->is_string()) return Json(*it).dump();
    if (it->is_object()) {
        for (const auto& v : *it)
            if (!v.is_string())
                throw ApiError(ErrorCode::IncorrectType, std::string("Each language of '") + field + "' must be a text.");
        return it->dump();
    }
    throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + field + "' must be a text or a record.");
}

}  // namespace

Json post(Call& call) {
    const std::string& sender = call.requireUser();
    Json body = call.body();
    std::string heading = textOrLanguages(body, "heading");
    std::string content = textOrLanguages(body, "content");
    auto ids = body.find("playerIds");
    if (ids == body.end() || !ids->is_array())
        throw ApiError(ErrorCode::IncorrectType, "The field 'playerIds' must be a list of texts.");
    if (ids->size() > kMaxRecipients) throw ApiError(ErrorCode::IncorrectType, "Too many playerIds.");
    for (const auto& id : *ids)
        if (!id.is_string() || id.get_ref<const std::string&>().empty())
            throw ApiError(ErrorCode::IncorrectType, "Each player id must be a non-empty text.");
    Json data = body.value("data", Json::object());
    if (!data.is_object() && !data.is_null())
        throw ApiError(ErrorCode::IncorrectType, "The field 'data' must be a record.");
    if (data.is_null()) data = Json::object();
    std::int64_t now = nowMs();
    call.app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(con, "INSERT INTO push_pending(player_id, sender, heading, content, data, created_at) "
                                  "VALUES(?, ?, ?, ?, ?, ?)");
        for (const auto& id : *ids) {
            SQLite::bind(st, id.get<std::string>(), sender, heading, content, data.dump(),
                         static_cast<std::int64_t>(now));
            st.exec();
            st.reset();
        }
    });
    return {{"recipients", ids->size()}};
}

Json pending(Call& call) {
    auto it = call.query.find("playerId");
    if (it == call.query.end() || it->second.empty())
        throw ApiError(ErrorCode::IncorrectType, "The query key 'playerId' is required.");
    const std::string& player = it->second;
    return call.app.db.write([&](SQLite::Database& con) {
        Json list = Json::array();
        SQLite::Statement st(con, "SELECT id, sender, heading, content, data, created_at FROM push_pending "
                                  "WHERE player_id = ? ORDER BY id");
        st.bind(1, player);
        while (st.executeStep())
            list.push_back({{"id", st.getColumn(0).getInt64()},
                            {"sender", st.getColumn(1).getString()},
                            {"heading", Json::parse(st.getColumn(2).getString(), nullptr, false)},
                            {"content", Json::parse(st.getColumn(3).getString(), nullptr, false)},
                            {"data", Json::parse(st.getColumn(4).getString(), nullptr, false)},
                            {"createdAt", isoTime(st.getColumn(5).getInt64())}});
        SQLite::Statement drop(con, "DELETE FROM push_pending WHERE player_id = ?");
        drop.bind(1, player);
        drop.exec();
        return list;
    });
}

}  // namespace backend::push
