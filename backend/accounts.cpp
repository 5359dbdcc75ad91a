// Account service routes and the session lookup every route uses.
#include "backend/accounts.hpp"

#include "backend/crypto.hpp"
#include "backend/push.hpp"
#include "backend/reset_page.hpp"

namespace backend {

Call::Call(Backend& a, const httplib::Request& r, const httplib::Match& m, std::string body)
    : app(a), req(r), match(m), bodyText(std::move(body)) {
    // The query is whatever follows the first '?' of the raw target, so a target ending in
    // "?email=a" hands over "email=a". Without a '?' the query stays empty.
    auto q = req.target.find('?');
    if (q != std::string::npos) query = parseQueryText(std::string_view(req.target).substr(q + 1));
}

// Looks the session up on first use and remembers the answer, including "nobody", so one call
// reads the sessions table at most once here. A session that ends while the call runs is therefore
// not noticed by this method; updateMe checks again for that reason.
const std::optional<std::string>& Call::user() {
    if (!userLooked_) {
        userLooked_ = true;
        std::string token = req.get_header_value("X-Nubix-Session-Token");
        if (!token.empty()) user_ = sessionUser(app.db, token);
    }
    return user_;
}

// Returns a reference to the remembered id, so it must not be used after the Call is gone.
const std::string& Call::requireUser() {
    if (!user()) {
        bool sent = !req.get_header_value("X-Nubix-Session-Token").empty();
        throw ApiError(ErrorCode::InvalidSession,
                       sent ? "Invalid session token. Log in again." : "Session token required. Log in.");
    }
    return *user_;
}

// The table holds only hashes of tokens, so the given token is hashed the same way before the
// search. An unknown token gives an empty result, not an error.
std::optional<std::string> sessionUser(Database& db, const std::string& token) {
    return db.read([&](Connection& con) -> std::optional<std::string> {
        auto st = con.statement("SELECT user_id FROM sessions WHERE token_hash = ?");
        st->bind(1, tokenHash(token));
        if (!st->executeStep()) return std::nullopt;
        return st->getColumn(0).getString();
    });
}

namespace accounts {

namespace {

// Fields the server owns; a client's copy of them is dropped.
void stripServerFields(Json& fields) {
    dropSecrets(fields);
    // updatedAt stays because userRecord gives the game's own value back. An email may stay too:
    // userRecord overwrites it with the column's value.
    for (const char* key : {"objectId", "createdAt"}) fields.erase(key);
}

// Base64 is only the transport form: "YWJj" yields "abc", and that plain text is what gets hashed
// or verified. Emptiness is tested after decoding, so an empty password is reported as missing and
// not as badly encoded.
std::string decodePassword(const Json& fields) {
    auto it = fields.find("password");
    if (it == fields.end() || it->is_null()) throw ApiError(ErrorCode::PasswordMissing, "Password missing.");
    if (!it->is_string()) throw ApiError(ErrorCode::IncorrectType, "The field 'password' must be a text.");
    auto plain = base64Decode(it->get<std::string>());
    if (!plain) throw ApiError(ErrorCode::IncorrectType, "The password must be sent Base64-encoded.");
    if (plain->empty()) throw ApiError(ErrorCode::PasswordMissing, "Password missing.");
    return *plain;
}

// Absent, null and empty addresses all count as missing. The text is returned exactly as sent,
// without trimming or a change of case.
std::string requireEmail(const Json& fields) {
    auto it = fields.find("email");
    if (it == fields.end() || it->is_null())
        throw ApiError(ErrorCode::EmailMissing, "Email address missing.");
    if (!it->is_string()) throw ApiError(ErrorCode::IncorrectType, "The field 'email' must be a text.");
    std::string email = it->get<std::string>();
    if (email.empty()) throw ApiError(ErrorCode::EmailMissing, "Email address missing.");
    return email;
}

// One row of the users table. `data` is the client's fields as JSON text, and both times are
// nowMs() values.
struct UserRow {
    std::string objectId, email, passwordHash, data;
    std::int64_t createdAt = 0, updatedAt = 0;
};

// A column name cannot be bound as a parameter, so `column` goes straight into the SQL and must be
// a literal from this code, such as "email" or "object_id"; only `value` is bound. Taking the
// connection lets it run inside a caller's transaction.
std::optional<UserRow> findUser(SQLite::Database& con, const char* column, const std::string& value) {
    SQLite::Statement st(con,
                         std::string("SELECT object_id, email, password_hash, data, created_at, updated_at "
                                     "FROM users WHERE ") +
                             column + " = ?");
    st.bind(1, value);
    if (!st.executeStep()) return std::nullopt;
    return UserRow{st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                   st.getColumn(3).getString(), st.getColumn(4).getInt64(),  st.getColumn(5).getInt64()};
}

Json recordOf(const UserRow& row) {
    return userRecord(row.objectId, row.email, row.data, row.createdAt, row.updatedAt);
}

// Another account's user record: without its address, push ids or anything of its sessions.
Json publicRecordOf(const UserRow& row) {
    Json record = recordOf(row);
    // This must follow recordOf, which puts the email column into the record.
    hidePrivateFields(record);
    return record;
}

}  // namespace

Json userRecord(const std::string& objectId, const std::string& email, const std::string& data,
                std::int64_t createdAt, std::int64_t updatedAt) {
    // Parsing without exceptions lets a record with unreadable data still be answered, with just
    // the column values. Those are written after the parse, so they win over fields of the same
    // name in `data`.
    Json record = Json::parse(data, nullptr, false);
    if (!record.is_object()) record = Json::object();
    record["objectId"] = objectId;
    record["email"] = email;
    record["createdAt"] = isoTime(createdAt);
    // The game writes its own local date record into updatedAt and reads it back; keep that.
    if (!record.contains("updatedAt")) record["updatedAt"] = isoTime(updatedAt);
    return record;
}

Json registerUser(Call& call) {
    Json fields = call.body();
    std::string email = requireEmail(fields);
    // Hashing is slow by design, so it is done before the write transaction starts. It also has to
    // precede stripServerFields, which removes the password.
    std::string hash = hashPassword(decodePassword(fields), call.app.settings.passwordCost);
    stripServerFields(fields);
    fields["email"] = email;
    std::string id = newObjectId();
    std::int64_t now = nowMs();
    call.app.db.write([&](SQLite::Database& con) {
        // Checking and inserting in the same transaction keeps two simultaneous sign-ups from both
        // finding the address free.
        if (findUser(con, "email", email))
            throw ApiError(ErrorCode::EmailTaken, "An account already exists for this email address.");
        SQLite::Statement st(
            con,
            "INSERT INTO users(object_id, email, password_hash, data, created_at, updated_at) "
            "VALUES(?, ?, ?, ?, ?, ?)");
        SQLite::bind(st, id, email, hash, fields.dump(), static_cast<std::int64_t>(now),
                     static_cast<std::int64_t>(now));
        st.exec();
        push::registerFrom(con, id, fields);
    });
    // No session is created here, so the client has to log in afterwards to get a token.
    return {{"objectId", id}, {"createdAt", isoTime(now)}};
}

Json login(Call& call) {
    Json fields = call.body();
    std::string email = requireEmail(fields);
    std::string password = decodePassword(fields);
    const std::string& refused = call.app.settings.refusedUserId;
    // One token serves all attempts, because at most one of them stores it.
    std::string token = newToken();
    auto row = call.app.db.read([&](SQLite::Database& con) { return findUser(con, "email", email); });
    // The hash is verified outside the write lock (it is slow), and the session is added in one
    // transaction with a fresh look at the hash: when a password change or a reset came in between,
    // the password is checked again against the new hash, so no session is ever made with an old one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The verification comes before the test of `row`, so an unknown address costs the same
        // slow check, against dummyHash, and gets the same error as a wrong password. Swapping the
        // operands would lose that.
        bool ok = verifyPassword(row ? row->passwordHash : call.app.dummyHash, password) && row;
        if (!ok) throw ApiError(ErrorCode::NotFound, "Invalid email or password.");
        // Tested only after the password has matched, so a wrong password gets the ordinary error
        // here too. An empty setting refuses nobody.
        if (!refused.empty() && row->objectId == refused)
            throw ApiError(ErrorCode::Forbidden, "This account may not sign in.");
        // An empty result means the session was stored; a row means the hash changed and holds the
        // fresh data. For example, attempt 0 verifies against hash A, finds hash B and returns
        // that row, then attempt 1 verifies against B and stores the session.
        auto current = call.app.db.write([&](SQLite::Database& con) -> std::optional<UserRow> {
            // Searched by id, since the address may have been changed since the first read.
            auto now = findUser(con, "object_id", row->objectId);
            if (!now) throw ApiError(ErrorCode::NotFound, "Invalid email or password.");
            if (now->passwordHash != row->passwordHash) return now;
            SQLite::Statement st(con,
                                 "INSERT INTO sessions(token_hash, user_id, created_at) VALUES(?, ?, ?)");
            SQLite::bind(st, tokenHash(token), row->objectId, static_cast<std::int64_t>(nowMs()));
            st.exec();
            return std::nullopt;
        });
        if (!current) {
            Json record = recordOf(*row);
            // The plain token leaves the server only in this answer; the sessions table received
            // its hash.
            record["sessionToken"] = token;
            return record;
        }
        row = current;
    }
    // Reached when the hash changed during all three attempts.
    throw ApiError(ErrorCode::NotFound, "Invalid email or password.");
}

Json legacyLogin(Call&) {
    throw ApiError(ErrorCode::Forbidden, "Sign in with POST login and the credentials in the body.");
}

Json logout(Call& call) {
    // Requiring a user first makes an unknown token an error instead of a silent success. Only the
    // session of this token is deleted; the account's other sessions go on.
    call.requireUser();
    std::string token = call.req.get_header_value("X-Nubix-Session-Token");
    call.app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(con, "DELETE FROM sessions WHERE token_hash = ?");
        st.bind(1, tokenHash(token));
        st.exec();
    });
    return Json::object();
}

Json getMe(Call& call) {
    const std::string& user = call.requireUser();
    auto row = call.app.db.read([&](SQLite::Database& con) { return findUser(con, "object_id", user); });
    // The session and the user row are read separately, so the row can be missing even though the
    // session was found.
    if (!row) throw ApiError(ErrorCode::InvalidSession, "Invalid session token. Log in again.");
    return recordOf(*row);
}

Json getUser(Call& call) {
    std::string id = call.capture(1);
    auto row = call.app.db.read([&](SQLite::Database& con) { return findUser(con, "object_id", id); });
    if (!row) throw ApiError(ErrorCode::NotFound, "User not found.");
    // No session is needed here. Without one, user() is empty and never equals the id, so the
    // caller gets the public record.
    return call.user() == id ? recordOf(*row) : publicRecordOf(*row);
}

Json updateMe(Call& call) {
    const std::string user = call.requireUser();
    Json fields = call.body();
    std::optional<std::string> newHash;
    // The password and address are checked, and the hash computed, before the write transaction,
    // so bad input fails early and the lock is not held during hashing.
    if (fields.contains("password"))
        newHash = hashPassword(decodePassword(fields), call.app.settings.passwordCost);
    std::optional<std::string> newEmail;
    if (fields.contains("email")) newEmail = requireEmail(fields);
    stripServerFields(fields);
    std::string token = call.req.get_header_value("X-Nubix-Session-Token");
    std::int64_t now = nowMs();
    call.app.db.write([&](SQLite::Database& con) {
        auto row = findUser(con, "object_id", user);
        // The session is looked at again inside the transaction: a reset may have ended it meanwhile.
        SQLite::Statement live(con, "SELECT 1 FROM sessions WHERE token_hash = ? AND user_id = ?");
        SQLite::bind(live, tokenHash(token), user);
        if (!row || !live.executeStep())
            throw ApiError(ErrorCode::InvalidSession, "Invalid session token. Log in again.");
        if (newEmail) {
            auto other = findUser(con, "email", *newEmail);
            // Sending one's own present address again is accepted; only another account's address
            // is a conflict.
            if (other && other->objectId != user)
                throw ApiError(ErrorCode::EmailTaken, "An account already exists for this email address.");
        }
        Json data = Json::parse(row->data, nullptr, false);
        if (!data.is_object()) data = Json::object();
        // Merges top-level keys only: stored {"a":1,"b":2} with {"b":3} becomes {"a":1,"b":3}. A
        // nested object is replaced whole, and a null is stored as null, not treated as a removal.
        data.update(fields);
        SQLite::Statement st(con, "UPDATE users SET data = ?, email = ?, updated_at = ? WHERE object_id = ?");
        // The email column is what login searches, so it keeps its old value when the body names
        // no address.
        SQLite::bind(st, data.dump(), newEmail ? *newEmail : row->email, static_cast<std::int64_t>(now),
                     user);
        st.exec();
        push::registerFrom(con, user, fields);
        if (newHash) {
            // A changed password ends every other session of the account.
            SQLite::Statement pw(con, "UPDATE users SET password_hash = ? WHERE object_id = ?");
            SQLite::bind(pw, *newHash, user);
            pw.exec();
            SQLite::Statement drop(con, "DELETE FROM sessions WHERE user_id = ? AND token_hash != ?");
            SQLite::bind(drop, user, tokenHash(token));
            drop.exec();
        }
    });
    // This is the server's time of the change; a later read may show the game's own updatedAt
    // instead.
    return {{"objectId", user}, {"updatedAt", isoTime(now)}};
}

Json updateById(Call& call) {
    const std::string& user = call.requireUser();
    // The path id serves only for this comparison; updateMe takes the account from the session.
    if (call.capture(1) != user)
        throw ApiError(ErrorCode::Forbidden, "You may only change your own user record (PUT users/me).");
    return updateMe(call);
}

Json requestPasswordReset(Call& call) {
    std::string email;
    if (auto it = call.query.find("email"); it != call.query.end()) email = it->second;
    // The query wins over the body, which is read only for a POST whose query gave no address.
    if (email.empty() && call.req.method == "POST") email = optionalString(call.body(), "email");
    if (email.empty()) throw ApiError(ErrorCode::EmailMissing, "Email address missing.");
    auto row = call.app.db.read([&](SQLite::Database& con) { return findUser(con, "email", email); });
    // The answer is the same whether or not the address has an account, so it reveals none.
    if (row) {
        Json data = Json::parse(row->data, nullptr, false);
        // The object test must come first, because value() throws on anything else. A missing or
        // non-text name becomes an empty one.
        std::string name = data.is_object() && data.value("name", Json()).is_string()
                               ? data["name"].get<std::string>()
                               : std::string();
        // The message goes to the stored address, not to the text of the request.
        resetpage::sendResetMessage(call.app, row->objectId, row->email, name);
    }
    return Json::object();
}

}  // namespace accounts
}  // namespace backend
