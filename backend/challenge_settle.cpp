// The settleChallenge routine.
#include "backend/challenge_settle.hpp"

#include <cmath>
#include <cstdio>

#include "engine/store/json_text.hpp"

namespace backend::settle {
namespace {

// Ends one challenge with the friend's time, then adds a message and a win or loss count to the
// challenger's userData. The request fields are checked before the database is touched; the
// lookup, the permission and status checks and both updates then run inside one db.write callback.
// Rows are read as whole JSON documents, changed in memory and written back whole by save. The
// small readers turn a missing or wrongly typed field into an empty string, 0 or "?", so an
// incomplete row still gives a result.
constexpr const char* kChallenges = "Challenges";
constexpr const char* kUserData = "userData";

std::string twoDecimals(double t) {
    char buf[64];
    // snprintf cuts the text to the buffer, so a huge finite time is shortened and never overruns;
    // 61.5 gives "61.50".
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

std::string text(const Json& data, const char* field) {
    // On a value that isn't an object find gives end(), so a failed parse also reads as an empty
    // string.
    auto it = data.find(field);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double number(const Json& data, const char* field) {
    auto it = data.find(field);
    return it != data.end() && it->is_number() ? it->get<double>() : 0;
}

std::string levelText(const Json& data) {
    auto it = data.find("Level");
    if (it == data.end() || !it->is_number()) return "?";
    // The cast drops the fraction: 3.0 and 3.7 both give "3", where to_string on the double would
    // give "3.000000".
    return std::to_string(static_cast<long long>(it->get<double>()));
}

// `messages` is kept as the JSON text of a list of texts; a list itself is read too.
Json messageList(const Json& value) {
    Json list = value.is_string()
                    ? engine::store::parseJsonText(value.get_ref<const std::string&>(), "messages")
                    : value;
    // Null, an object or a number becomes an empty list, so the caller can push_back without
    // checking.
    return list.is_array() ? list : Json::array();
}

// Replaces the whole data column, so pass the full document, not just the changed fields.
void save(SQLite::Database& con, const std::string& cls, const std::string& id, const Json& data) {
    SQLite::Statement st(con,
                         "UPDATE objects SET data = ?, updated_at = ? WHERE class = ? AND object_id = ?");
    SQLite::bind(st, data.dump(), nowMs(), cls, id);
    st.exec();
}

}  // namespace

Json settleChallenge(Call& call) {
    const std::string user = call.requireUser();
    const Json body = call.body();
    const std::string id = text(body, "challengeId");
    const auto t = body.find("friendTime");
    if (id.empty()) throw ApiError(ErrorCode::MissingObjectId, "challengeId is required.");
    // The order matters: get<double> is reached only once the field is known to exist and to be a
    // number.
    if (t == body.end() || !t->is_number() || !std::isfinite(t->get<double>()) || t->get<double>() <= 0)
        throw ApiError(ErrorCode::IncorrectType, "friendTime must be a time above 0.");
    const double friendTime = t->get<double>();

    return call.app.db.write([&](SQLite::Database& con) -> Json {
        SQLite::Statement st(con, "SELECT data FROM objects WHERE class = ? AND object_id = ?");
        SQLite::bind(st, kChallenges, id);
        if (!st.executeStep()) throw ApiError(ErrorCode::NotFound, "Object not found.");
        // With exceptions off, broken JSON gives a discarded value, which fails is_object and is
        // answered like a missing row.
        Json challenge = Json::parse(st.getColumn(0).getString(), nullptr, false);
        if (!challenge.is_object()) throw ApiError(ErrorCode::NotFound, "Object not found.");
        if (text(challenge, "friendObjId") != user)
            throw ApiError(ErrorCode::Forbidden, "Only the challenged friend may settle this challenge.");
        // A repeated request finds "complete" here and is refused, so one challenge can't be
        // counted twice.
        if (text(challenge, "status") != "new")
            throw ApiError(ErrorCode::Forbidden, "This challenge is already settled.");
        const double creatorTime = number(challenge, "creatorTime");

        challenge["friendTime"] = friendTime;
        challenge["status"] = "complete";
        save(con, kChallenges, id, challenge);

        // The challenger's side, from the stored times: a tie counts as the challenger's loss.
        const bool challengerWon = friendTime > creatorTime;
        SQLite::Statement who(con, "SELECT data FROM users WHERE object_id = ?");
        SQLite::bind(who, user);
        std::string name;
        if (who.executeStep()) name = text(Json::parse(who.getColumn(0).getString(), nullptr, false), "name");
        // Rounded for the message only; the comparisons use the full values, so 10.001 and 10.004
        // differ yet both print as "10.00".
        const std::string tc = twoDecimals(creatorTime), tp = twoDecimals(friendTime);
        const std::string where =
            " on a Level " + levelText(challenge) + " " + text(challenge, "raceStyle") + " Challenge";
        const std::string message = challengerWon
                                        ? "Your time of " + tc + " beat " + name + "'s time of " + tp +
                                              where + " and you earned 500 Rezur!"
                                        : "Your time of " + tc + " lost to " + name + "'s time of " + tp +
                                              where + ", but you still earned 250 Rezur!";
        SQLite::Statement find(con,
                               "SELECT object_id, data FROM objects WHERE class = ? AND "
                               "json_extract(data, '$.myObjectId') = ? LIMIT 1");
        SQLite::bind(find, kUserData, text(challenge, "creatorObjId"));
        // Without a userData row the challenge still ends and the friend still gets the outcome;
        // only the message and counters are skipped.
        if (find.executeStep()) {
            const std::string dataId = find.getColumn(0).getString();
            Json data = Json::parse(find.getColumn(1).getString(), nullptr, false);
            if (data.is_object()) {
                Json list = messageList(data.value("messages", Json("[]")));
                list.push_back(message);
                data["messages"] = list.dump();
                const char* counter = challengerWon ? "newWins" : "newLosses";
                // A missing counter reads as 0 and becomes 1; the two lines below then give the
                // other one a 0, so both exist after the first result.
                data[counter] = static_cast<long long>(number(data, counter)) + 1;
                if (!data.contains("newWins")) data["newWins"] = 0;
                if (!data.contains("newLosses")) data["newLosses"] = 0;
                save(con, kUserData, dataId, data);
            }
        }
        // Seen from the friend's side: creatorTime 10.5 and friendTime 12 add to the challenger's
        // newWins and answer "loss" here.
        const char* outcome = friendTime < creatorTime ? "win" : friendTime == creatorTime ? "tie" : "loss";
        return Json{{"outcome", outcome}, {"creatorTime", creatorTime}};
    });
}

}  // namespace backend::settle
