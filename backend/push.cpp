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
                throw ApiError(ErrorCode::IncorrectType,
                               std::string("Each language of '") + field + "' must be a text.");
        return it->dump();
    }
    throw ApiError(ErrorCode::IncorrectType,
                   std::string("The field '") + field + "' must be a text or a record.");
}

void registerId(SQLite::Database& con, const std::string& user, const std::string& playerId) {
    SQLite::Statement st(
        con, "INSERT OR IGNORE INTO push_devices(user_id, player_id, created_at) VALUES(?, ?, ?)");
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

namespace {

// The texts of one list field of a post; empty when the field is absent.
std::set<std::string> idList(const Json& body, const char* field) {
    std::set<std::string> out;
    auto it = body.find(field);
    if (it == body.end()) return out;
    if (!it->is_array())
        throw ApiError(ErrorCode::IncorrectType,
                       std::string("The field '") + field + "' must be a list of texts.");
    if (it->size() > kMaxRecipients)
        throw ApiError(ErrorCode::IncorrectType, std::string("Too many ") + field + ".");
    for (const auto& id : *it) {
        if (!id.is_string() || id.get_ref<const std::string&>().empty())
            throw ApiError(ErrorCode::IncorrectType,
                           std::string("Each of '") + field + "' must be a non-empty text.");
        out.insert(id.get<std::string>());
    }
    return out;
}

}  // namespace

Json post(Call& call) {
    const std::string& sender = call.requireUser();
    Json body = call.body();
    std::string heading = textOrLanguages(body, "heading");
    std::string content = textOrLanguages(body, "content");
    if (!body.contains("userIds") && !body.contains("playerIds"))
        throw ApiError(ErrorCode::IncorrectType, "The field 'userIds' must be a list of texts.");
    std::set<std::string> users = idList(body, "userIds");
    std::set<std::string> devices = idList(body, "playerIds");
    Json data = body.value("data", Json::object());
    if (!data.is_object() && !data.is_null())
        throw ApiError(ErrorCode::IncorrectType, "The field 'data' must be a record.");
    if (data.is_null()) data = Json::object();
    std::int64_t now = nowMs();
    int delivered = call.app.db.write([&](SQLite::Database& con) {
        int count = 0;
        SQLite::Statement st(con,
                             "INSERT INTO push_pending(player_id, user_id, sender, heading, content, data, "
                             "created_at) VALUES(?, ?, ?, ?, ?, ?, ?)");
        auto deliver = [&](const std::string& player, const std::string& user) {
            SQLite::bind(st, player, user, sender, heading, content, data.dump(),
                         static_cast<std::int64_t>(now));
            st.exec();
            st.reset();
            ++count;
        };
        // Other players are named by their accounts; the relay finds their devices.
        SQLite::Statement ofUser(con, "SELECT player_id FROM push_devices WHERE user_id = ?");
        for (const auto& user : users) {
            ofUser.bind(1, user);
            while (ofUser.executeStep()) deliver(ofUser.getColumn(0).getString(), user);
            ofUser.reset();
        }
        // A push id named directly reaches only the sender's own device, or one no account has yet
        // (the first account signed in on it takes it): never another player's.
        SQLite::Statement owners(con, "SELECT user_id FROM push_devices WHERE player_id = ?");
        for (const auto& player : devices) {
            owners.bind(1, player);
            bool any = false, own = false;
            while (owners.executeStep()) {
                any = true;
                own = own || owners.getColumn(0).getString() == sender;
            }
            owners.reset();
            if (own)
                deliver(player, sender);
            else if (!any)
                deliver(player, "");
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
    if (player.size() > kMaxPlayerIdLength)
        throw ApiError(ErrorCode::IncorrectType, "The playerId is too long.");
    return call.app.db.write([&](SQLite::Database& con) {
        // The device that asks while signed in names its own id: that registers it for the account.
        // Only notifications addressed to this account are given (and those sent to the id before any
        // account had it), whoever else uses the same id.
        registerId(con, user, player);
        Json list = Json::array();
        SQLite::Statement st(con,
                             "SELECT id, sender, heading, content, data, created_at FROM push_pending "
                             "WHERE player_id = ? AND user_id IN (?, '') ORDER BY id");
        SQLite::bind(st, player, user);
        while (st.executeStep())
            list.push_back({{"id", st.getColumn(0).getInt64()},
                            {"sender", st.getColumn(1).getString()},
                            {"heading", Json::parse(st.getColumn(2).getString(), nullptr, false)},
                            {"content", Json::parse(st.getColumn(3).getString(), nullptr, false)},
                            {"data", Json::parse(st.getColumn(4).getString(), nullptr, false)},
                            {"createdAt", isoTime(st.getColumn(5).getInt64())}});
        SQLite::Statement drop(con, "DELETE FROM push_pending WHERE player_id = ? AND user_id IN (?, '')");
        SQLite::bind(drop, player, user);
        drop.exec();
        return list;
    });
}

}  // namespace backend::push
