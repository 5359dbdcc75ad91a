// Push relay routes.
#include "backend/push.hpp"

#include <set>

namespace backend::push {

namespace {

constexpr std::size_t kMaxRecipients = 1000;
constexpr std::size_t kMaxPlayerIdLength = 200;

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

void registerId(SQLite::Database& con, const std::string& user, const std::string& playerId) {
    SQLite::Statement st(con, "INSERT OR IGNORE INTO push_devices(user_id, player_id, created_at) VALUES(?, ?, ?)");
    SQLite::bind(st, user, playerId, static_cast<std::int64_t>(nowMs()));
    st.exec();
}

}  // namespace

void registerFrom(SQLite::Database& con, const std::string& user, const Json& fields) {
    auto it = fields.find("pushplayerId");
    if (it == fields.end() || !it->is_string()) return;
    const std::string& id = it->get_ref<const std::string&>();
    if (!id.empty() && id.size() <= kMaxPlayerIdLength) registerId(con, user, id);
}

Json post(Call& call) {
    const std::string& sender = call.requireUser();
    Json body = call.body();
    std::string heading = textOrLanguages(body, "heading");
    std::string content = textOrLanguages(body, "content");
    if (body.contains("playerIds"))
        throw ApiError(ErrorCode::IncorrectType, "Name the recipients' accounts in 'userIds'; push ids are not given out.");
    auto ids = body.find("userIds");
    if (ids == body.end() || !ids->is_array())
        throw ApiError(ErrorCode::IncorrectType, "The field 'userIds' must be a list of texts.");
    if (ids->size() > kMaxRecipients) throw ApiError(ErrorCode::IncorrectType, "Too many userIds.");
    std::set<std::string> users;
    for (const auto& id : *ids) {
        if (!id.is_string() || id.get_ref<const std::string&>().empty())
            throw ApiError(ErrorCode::IncorrectType, "Each user id must be a non-empty text.");
        users.insert(id.get<std::string>());
    }
    Json data = body.value("data", Json::object());
    if (!data.is_object() && !data.is_null())
        throw ApiError(ErrorCode::IncorrectType, "The field 'data' must be a record.");
    if (data.is_null()) data = Json::object();
    std::int64_t now = nowMs();
    int delivered = call.app.db.write([&](SQLite::Database& con) {
        int count = 0;
        SQLite::Statement devices(con, "SELECT player_id FROM push_devices WHERE user_id = ?");
        SQLite::Statement st(con, "INSERT INTO push_pending(player_id, user_id, sender, heading, content, data, "
                                  "created_at) VALUES(?, ?, ?, ?, ?, ?, ?)");
        for (const auto& user : users) {
            devices.bind(1, user);
            while (devices.executeStep()) {
                SQLite::bind(st, devices.getColumn(0).getString(), user, sender, heading, content, data.dump(),
                             static_cast<std::int64_t>(now));
                st.exec();
                st.reset();
                ++count;
            }
            devices.reset();
        }
        return count;
    });
    return {{"recipients", delivered}};
}

Json pending(Call& call) {
    const std::string user = call.requireUser();
    auto it = call.query.find("playerId");
    if (it == call.query.end() || it->second.empty())
        throw ApiError(ErrorCode::IncorrectType, "The query key 'playerId' is required.");
    const std::string& player = it->second;
    if (player.size() > kMaxPlayerIdLength) throw ApiError(ErrorCode::IncorrectType, "The playerId is too long.");
    return call.app.db.write([&](SQLite::Database& con) {
        // The device that asks while signed in names its own id: that registers it for the account.
        // Only notifications addressed to this account are given, whoever else uses the same id.
        registerId(con, user, player);
        Json list = Json::array();
        SQLite::Statement st(con, "SELECT id, sender, heading, content, data, created_at FROM push_pending "
                                  "WHERE player_id = ? AND user_id = ? ORDER BY id");
        SQLite::bind(st, player, user);
        while (st.executeStep())
            list.push_back({{"id", st.getColumn(0).getInt64()},
                            {"sender", st.getColumn(1).getString()},
                            {"heading", Json::parse(st.getColumn(2).getString(), nullptr, false)},
                            {"content", Json::parse(st.getColumn(3).getString(), nullptr, false)},
                            {"data", Json::parse(st.getColumn(4).getString(), nullptr, false)},
                            {"createdAt", isoTime(st.getColumn(5).getInt64())}});
        SQLite::Statement drop(con, "DELETE FROM push_pending WHERE player_id = ? AND user_id = ?");
        SQLite::bind(drop, player, user);
        drop.exec();
        return list;
    });
}

}  // namespace backend::push
