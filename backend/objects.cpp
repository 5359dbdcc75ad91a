// Object routes and their access rules.
#include "backend/objects.hpp"

#include <algorithm>
#include <cmath>

#include "backend/crypto.hpp"
#include "backend/name_search.hpp"
#include "backend/push.hpp"
#include "backend/record_text.hpp"
#include "engine/store/json_text.hpp"

namespace backend::objects {

namespace {

// Classes whose writes the rules below know; any other class is written only by its creator.
constexpr const char* kUserData = "userData";
// Two accounts share a record of this class or the next: its creator and the party otherParty()
// names. Either may change or delete it.
constexpr const char* kChallenges = "Challenges";
constexpr const char* kFriendRequests = "FriendRequests";
// Records of this class and the next are seeded without an owner, and create() refuses both
// classes.
constexpr const char* kConnectionTest = "connectionTest";
constexpr const char* kCustomerCount = "customerCount";

struct ObjectRow {
    std::string owner;  // empty for the records the server seeds
    Json data;
    std::int64_t createdAt = 0, updatedAt = 0;
};

// The routes below take their class from the path through here, so the name that reaches the
// access rules and the SQL has passed isSafeName().
std::string className(const Call& call) {
    std::string name = call.capture(1);
    if (!isSafeName(name))
        throw ApiError(ErrorCode::InvalidClassName, "Class names are letters, digits and underscore.");
    return name;
}

// The `false` makes the parser return a discarded value instead of throwing. That value is no
// object, so broken text, like a list or a number, reads as an empty record.
Json parseData(const std::string& text) {
    Json data = Json::parse(text, nullptr, false);
    return data.is_object() ? data : Json::object();
}

// Without a session everyone is a stranger, and a record with no owner hides its private fields
// from every viewer.
bool hidesPrivate(const std::optional<std::string>& viewer, const std::string& owner) {
    return !viewer || owner.empty() || *viewer != owner;
}

// The record as `viewer` (the session's account, if any) may see it.
Json record(const std::string& objectId, const ObjectRow& row, const std::optional<std::string>& viewer) {
    // Works on a copy, so the row stays as stored. The id is set after hiding and replaces any
    // `objectId` the data holds.
    Json out = row.data;
    if (hidesPrivate(viewer, row.owner)) hidePrivateFields(out);
    out["objectId"] = objectId;
    // Challenges and progress pushes carry the device's own date records in these fields; those win.
    if (!out.contains("createdAt")) out["createdAt"] = isoTime(row.createdAt);
    if (!out.contains("updatedAt")) out["updatedAt"] = isoTime(row.updatedAt);
    return out;
}

// Class and id together name a record. A caller that means to store a change must load on the
// connection of its own write(), or another writer could change the record in between. A NULL
// owner becomes the empty text.
std::optional<ObjectRow> load(SQLite::Database& con, const std::string& cls, const std::string& id) {
    SQLite::Statement st(
        con, "SELECT owner, data, created_at, updated_at FROM objects WHERE class = ? AND object_id = ?");
    SQLite::bind(st, cls, id);
    if (!st.executeStep()) return std::nullopt;
    return ObjectRow{st.getColumn(0).isNull() ? std::string() : st.getColumn(0).getString(),
                     parseData(st.getColumn(1).getString()), st.getColumn(2).getInt64(),
                     st.getColumn(3).getInt64()};
}

// A missing field and one of another type both give the empty text, which the access rules take as
// "nobody".
std::string textField(const Json& data, const char* field) {
    auto it = data.find(field);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only the configured ids are fixed; another id in the same class is not.
bool isFixed(const Backend& app, const std::string& cls, const std::string& id) {
    return (cls == kConnectionTest && id == app.settings.connectionTestId) ||
           (cls == kCustomerCount && id == app.settings.customerCountId);
}

// The fields that tie a record to accounts; the server sets the first at creation and neither may change.
std::vector<const char*> linkFields(const std::string& cls) {
    // A class not listed here has no locked fields, so checkLinksUnchanged() lets all its fields
    // through.
    if (cls == kUserData) return {"myObjectId"};
    if (cls == kChallenges) return {"creatorObjId", "friendObjId"};
    if (cls == kFriendRequests) return {"requesterObjectId", "newFriendObjectId"};
    return {};
}

// The account other than the creator that may change or delete the record.
std::string otherParty(const std::string& cls, const Json& data) {
    // Callers must test the result for emptiness before comparing it, since empty means there is
    // no such account.
    if (cls == kChallenges) return textField(data, "friendObjId");
    if (cls == kFriendRequests) return textField(data, "newFriendObjectId");
    return {};
}

// True when `owner` created a Challenges record naming `writer` as the friend that is still open:
// not marked "complete" and without the friend's time.
bool openChallenge(SQLite::Database& con, const std::string& owner, const std::string& writer) {
    // The creator is matched twice, by the `owner` column and by the field in the data. coalesce()
    // makes missing fields count as open: no status and no friendTime pass, while a friendTime of
    // 42 or the status "complete" closes the challenge.
    SQLite::Statement st(
        con,
        "SELECT 1 FROM objects WHERE class = ? AND owner = ? AND "
        "json_extract(data, '$.creatorObjId') = ? AND json_extract(data, '$.friendObjId') = ? AND "
        "coalesce(json_extract(data, '$.status'), '') != 'complete' AND "
        "coalesce(json_extract(data, '$.friendTime'), 0) = 0 LIMIT 1");
    SQLite::bind(st, kChallenges, owner, owner, writer);
    return st.executeStep();
}

void checkLinksUnchanged(const std::string& cls, const Json& stored, const Json& fields) {
    for (const char* f : linkFields(cls)) {
        auto it = fields.find(f);
        // Sending a link back unchanged is allowed: with "a" stored, "a" passes and "b" is
        // refused. A link the stored record lacks cannot be added either. The find() must come
        // first, because `stored` is const and [] on a missing key is undefined there.
        if (it != fields.end() && (stored.find(f) == stored.end() || *it != stored[f]))
            throw ApiError(ErrorCode::Forbidden, std::string("The field '") + f + "' cannot be changed.");
    }
}

// Opponents leave a result in each other's userData through these fields, and only these.
constexpr const char* kOpponentFields[] = {"messages", "newWins", "newLosses"};

// The game writes `messages` as the JSON text of a list of result texts (a list itself is read too) and
// reads at most 20 of at most 300 characters; the counts are whole numbers. An opponent may write these
// fields into the player's record, so they are held to that shape whoever writes them.
constexpr std::size_t kMaxMessages = 20, kMaxMessageChars = 300;
constexpr double kMaxResultCount = 2147483647;  // the game reads them as int

// Counts the bytes that start a character. A two-byte letter such as C3 A9 counts once: C3 masked
// with C0 is C0, A9 masked is 80 and is skipped.
std::size_t utf8Chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Fields that are absent pass, so an update need not send them all. Both create() and update()
// call this before anything is stored.
void checkResultFields(const std::string& cls, const Json& fields) {
    if (cls != kUserData) return;
    for (const char* counter : {"newWins", "newLosses"}) {
        auto it = fields.find(counter);
        if (it == fields.end()) continue;
        // The unsigned test stands first because a value beyond the signed range would not survive
        // the conversion to int64. Floats count when they hold a whole number: 3.0 passes, 3.5 and
        // infinity do not.
        const bool whole = it->is_number_unsigned() ||
                           (it->is_number_integer() && it->get<std::int64_t>() >= 0) ||
                           (it->is_number_float() && std::isfinite(it->get<double>()) &&
                            it->get<double>() >= 0 && it->get<double>() == std::floor(it->get<double>()));
        // `whole` is tested first, so get<double>() runs only on a number. As doubles, all three
        // number kinds share one limit: 2147483647 passes, 2147483648 does not.
        if (!whole || it->get<double>() > kMaxResultCount)
            throw ApiError(ErrorCode::IncorrectType, std::string("The field '") + counter +
                                                         "' must be a whole number from 0 to 2147483647.");
    }
    auto it = fields.find("messages");
    if (it == fields.end()) return;
    const Json list =
        it->is_string() ? engine::store::parseJsonText(it->get_ref<const std::string&>(), "messages") : *it;
    // `fits` also guards the loop: a value that is no list, or one of 21 entries, is never
    // indexed, and the first misfit ends the walk.
    bool fits = list.is_array() && list.size() <= kMaxMessages;
    for (std::size_t i = 0; fits && i < list.size(); ++i)
        fits = list[i].is_string() && utf8Chars(list[i].get_ref<const std::string&>()) <= kMaxMessageChars;
    if (!fits)
        throw ApiError(ErrorCode::IncorrectType,
                       "The field 'messages' must be a list of at most 20 texts of at "
                       "most 300 characters, or the JSON text of one.");
}

// There are three ways in: as the creator, as the record's other party, or, for userData, as the
// opponent in an open challenge. The parties are read from the stored row, not from `fields`, so a
// request cannot name itself one. Must run before the fields are merged into the row.
void checkMayUpdate(SQLite::Database& con, const std::string& user, const std::string& cls,
                    const ObjectRow& row, const Json& fields) {
    // The emptiness test keeps seeded records, which have no owner, from having a creator.
    if (!row.owner.empty() && row.owner == user) return checkLinksUnchanged(cls, row.data, fields);
    std::string other = otherParty(cls, row.data);
    if (!other.empty() && other == user) return checkLinksUnchanged(cls, row.data, fields);
    if (cls == kUserData && !row.owner.empty()) {
        // The fields are checked before the challenge is looked up, so a forbidden field gets its
        // own message and costs no query.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (std::none_of(std::begin(kOpponentFields), std::end(kOpponentFields),
                             [&](const char* f) { return it.key() == f; }))
                throw ApiError(ErrorCode::Forbidden,
                               "Another player's userData may change only in messages, "
                               "newWins and newLosses.");
        // The permission runs one way: a challenge that A created naming B lets B write into A's
        // userData, and does not let A write into B's.
        if (openChallenge(con, row.owner, user)) return;
    }
    throw ApiError(ErrorCode::Forbidden, "You may not change this object.");
}

// Replaces the whole data text, so `data` must be the full merged record, loaded in the same
// transaction. The time returned is the one stored, which lets the answer agree with the row.
std::int64_t storeUpdate(SQLite::Database& con, const std::string& cls, const std::string& id,
                         const Json& data) {
    std::int64_t now = nowMs();
    SQLite::Statement st(con,
                         "UPDATE objects SET data = ?, updated_at = ? WHERE class = ? AND object_id = ?");
    SQLite::bind(st, data.dump(), static_cast<std::int64_t>(now), cls, id);
    st.exec();
    return now;
}

// customerCount counts local accounts on all devices: each update adds exactly one, whatever number
// the device read before, so concurrent devices neither lose counts nor set arbitrary values.
Json countCustomer(Call& call, const std::string& id, const Json& fields) {
    auto trial = fields.find("trial");
    // update() has already taken out `objectId`, so an id sent along does not count as a second
    // field.
    if (fields.size() != 1 || trial == fields.end())
        throw ApiError(ErrorCode::Forbidden, "Only the field 'trial' of customerCount can be changed.");
    // The number sent is checked for its type only; its value is not used.
    if (!trial->is_number()) throw ApiError(ErrorCode::IncorrectType, "The field 'trial' must be a number.");
    // Reading and adding share one transaction: of two devices that both saw 7, one stores 8 and
    // the other 9.
    return call.app.db.write([&](SQLite::Database& con) {
        auto row = load(con, kCustomerCount, id);
        if (!row) throw ApiError(ErrorCode::NotFound, "Object not found.");
        auto stored = row->data.find("trial");
        // A missing or non-numeric count is taken as 0, so the first update stores 1.
        std::int64_t count =
            stored != row->data.end() && stored->is_number() ? stored->get<std::int64_t>() : 0;
        row->data["trial"] = count + 1;
        std::int64_t now = storeUpdate(con, kCustomerCount, id, row->data);
        return Json{{"objectId", id}, {"updatedAt", isoTime(now)}, {"trial", count + 1}};
    });
}

}  // namespace

// Needs a session for every class. The fields that tie the record to its creator are overwritten
// with the session's account, whatever the client sent.
Json create(Call& call) {
    std::string cls = className(call);
    const std::string& user = call.requireUser();
    if (cls == kConnectionTest || cls == kCustomerCount)
        throw ApiError(ErrorCode::Forbidden, "Records of this class are kept by the server.");
    Json fields = call.body();
    // The client cannot choose the id. It lives in its own column, and record() puts it back on
    // reading.
    fields.erase("objectId");
    dropSecrets(fields);
    checkResultFields(cls, fields);
    if (cls == kUserData) fields["myObjectId"] = user;
    if (cls == kChallenges) {
        // The creator's side is set here. The friend's side is demanded as a text because
        // otherParty() later reads it to decide who else may change the record. The friend
        // requests below follow the same pattern.
        fields["creatorObjId"] = user;
        requireString(fields, "friendObjId");
    }
    if (cls == kFriendRequests) {
        fields["requesterObjectId"] = user;
        requireString(fields, "newFriendObjectId");
    }
    std::string id = newObjectId();
    // One reading of the clock serves both columns and the answer, so a new record has equal
    // creation and update times.
    std::int64_t now = nowMs();
    call.app.db.write([&](SQLite::Database& con) {
        SQLite::Statement st(con,
                             "INSERT INTO objects(class, object_id, owner, data, created_at, updated_at) "
                             "VALUES(?, ?, ?, ?, ?, ?)");
        SQLite::bind(st, cls, id, user, fields.dump(), static_cast<std::int64_t>(now),
                     static_cast<std::int64_t>(now));
        st.exec();
        // Runs on the same connection inside the transaction, so if it throws, the new record is
        // rolled back with it.
        if (cls == kUserData) push::registerFrom(con, user, fields);
    });
    return {{"objectId", id}, {"createdAt", isoTime(now)}};
}

// Asks for no session: a viewer without one gets the record with its private fields hidden.
Json get(Call& call) {
    std::string cls = className(call), id = call.capture(2);
    auto row = call.app.db.read([&](SQLite::Database& con) { return load(con, cls, id); });
    if (!row) throw ApiError(ErrorCode::NotFound, "Object not found.");
    return record(id, *row, call.user());
}

// The answer is built as text straight from the rows and left in `call.resultText`.
// buildObjectQuery() supplies the condition, the order and the values; the values are bound and
// kept out of the SQL, since the connection keeps one prepared statement per text.
Json query(Call& call) {
    std::string cls = className(call);
    ObjectQuery q = buildObjectQuery(call.query, cls == kNameSearchClass);
    const std::optional<std::string> viewer = call.user();
    // "+class" keeps the planner off the class's field indexes, which would read every record of the
    // class, when the name index has named the few records to look at.
    std::string sql =
        std::string("SELECT object_id, owner, data, created_at, updated_at FROM objects WHERE ") +
        (q.byNameCandidates ? "+class" : "class") + " = ? AND " + q.where + " ORDER BY " + q.order +
        " LIMIT ? OFFSET ?";
    call.resultText = call.app.db.read([&](Connection& con) {
        std::string list = "[";
        try {
            // Must live as long as the stepping, because qv_regex runs while rows are fetched.
            // Declared before the statement, it is also destroyed after it, once the statement has
            // been reset.
            PatternsInUse patterns(q.patterns);
            auto st = con.statement(sql);
            // The values follow the placeholders' order: the class, those of `q.where`, then limit
            // and offset.
            int index = 1;
            st->bind(index++, cls);
            for (const auto& p : q.params) bindJson(*st, index++, p);
            // SQLite takes a negative LIMIT as no limit, so -1 returns all matches.
            st->bind(index++, static_cast<std::int64_t>(q.limit.value_or(-1)));
            st->bind(index++, static_cast<std::int64_t>(q.skip));
            while (st->executeStep()) {
                // The list holds just "[" before the first record, so no comma precedes that one.
                if (list.size() > 1) list += ',';
                const std::string id = st->getColumn(0).getString();
                const std::string owner =
                    st->getColumn(1).isNull() ? std::string() : st->getColumn(1).getString();
                // The text is asked for before its size, so that the size is that of the UTF-8
                // form. `data` points into the statement's own memory and must be used up before
                // the next executeStep().
                const SQLite::Column column = st->getColumn(2);
                const char* text = column.getText();
                const std::string_view data(text, static_cast<std::size_t>(column.getBytes()));
                const std::int64_t created = st->getColumn(3).getInt64(),
                                   updated = st->getColumn(4).getInt64();
                // Records the backend stored are written out as they are; any other is read as a tree.
                if (auto written = recordText(data, hidesPrivate(viewer, owner), id, created, updated)) {
                    list += *written;
                } else {
                    // Invalid UTF-8 is replaced here instead of making dump() throw, so one such
                    // record does not fail the whole list.
                    list +=
                        record(id, ObjectRow{owner, parseData(std::string(data)), created, updated}, viewer)
                            .dump(-1, ' ', false, Json::error_handler_t::replace);
                }
            }
        } catch (const SQLite::Exception& e) {
            // The filter was checked when it was built; what is left here is a pattern the matcher refused.
            throw ApiError(ErrorCode::InvalidQuery,
                           std::string("The query could not be run: ") + e.getErrorStr());
        }
        return list + "]";
    });
    // The answer is already in `call.resultText`, so there is no tree to return.
    return nullptr;
}

// The two server-kept classes are dealt with before the session is asked for; everything else goes
// through checkMayUpdate().
Json update(Call& call) {
    std::string cls = className(call), id = call.capture(2);
    Json fields = call.body();
    fields.erase("objectId");
    dropSecrets(fields);
    if (cls == kConnectionTest)
        throw ApiError(ErrorCode::Forbidden, "The connection test record is read-only.");
    // Stands before requireUser(), so a device can be counted without a session. Any other id of
    // this class falls through to the ordinary rules.
    if (cls == kCustomerCount && id == call.app.settings.customerCountId)
        return countCustomer(call, id, fields);
    const std::string& user = call.requireUser();
    // Loading, checking, merging and storing share one transaction, so the rules are applied to
    // the very record that the merge changes. A throw at any step leaves it untouched.
    return call.app.db.write([&](SQLite::Database& con) {
        auto row = load(con, cls, id);
        if (!row) throw ApiError(ErrorCode::NotFound, "Object not found.");
        checkMayUpdate(con, user, cls, *row, fields);
        checkResultFields(cls, fields);
        // The merge is shallow: a field sent replaces the stored one whole, so {"a":{"x":1}}
        // updated with {"a":{"y":2}} keeps only y. Fields not sent stay, and a null is stored as
        // null.
        row->data.update(fields);
        std::int64_t now = storeUpdate(con, cls, id, row->data);
        // Limited to the owner, so an opponent who leaves a result registers nothing through the
        // player's record.
        if (cls == kUserData && row->owner == user) push::registerFrom(con, user, fields);
        return Json{{"objectId", id}, {"updatedAt", isoTime(now)}};
    });
}

// The creator and the other party may delete; unlike in checkMayUpdate(), an open challenge gives
// no right to an opponent's userData.
Json remove(Call& call) {
    std::string cls = className(call), id = call.capture(2);
    if (isFixed(call.app, cls, id))
        throw ApiError(ErrorCode::Forbidden, "This record is kept by the server.");
    const std::string& user = call.requireUser();
    call.app.db.write([&](SQLite::Database& con) {
        auto row = load(con, cls, id);
        if (!row) throw ApiError(ErrorCode::NotFound, "Object not found.");
        bool creator = !row->owner.empty() && row->owner == user;
        std::string other = otherParty(cls, row->data);
        // The emptiness test comes before the comparison, so a record without a second party is
        // left to its creator alone.
        if (!creator && (other.empty() || other != user))
            throw ApiError(ErrorCode::Forbidden, "You may not delete this object.");
        SQLite::Statement st(con, "DELETE FROM objects WHERE class = ? AND object_id = ?");
        SQLite::bind(st, cls, id);
        st.exec();
    });
    return Json::object();
}

// Puts in place the two records whose ids come from the settings. Their owner is NULL, which
// load() turns into the empty text, so no account passes as their creator.
void seed(Backend& app) {
    const std::pair<const char*, Json> fixed[] = {
        {kConnectionTest, Json{{"status", "up"}}},
        {kCustomerCount, Json{{"trial", 0}}},
    };
    app.db.write([&](SQLite::Database& con) {
        for (const auto& [cls, data] : fixed) {
            // Turned into a string so that the texts are compared and not the pointers.
            const std::string& id = std::string(cls) == kConnectionTest ? app.settings.connectionTestId
                                                                        : app.settings.customerCountId;
            // OR IGNORE leaves an existing record as it is, so seeding again does not put a count
            // of 12 back to 0.
            SQLite::Statement st(con,
                                 "INSERT OR IGNORE INTO objects(class, object_id, owner, data, created_at, "
                                 "updated_at) VALUES(?, ?, NULL, ?, ?, ?)");
            std::int64_t now = nowMs();
            SQLite::bind(st, cls, id, data.dump(), static_cast<std::int64_t>(now),
                         static_cast<std::int64_t>(now));
            st.exec();
        }
    });
}

}  // namespace backend::objects
