// Account rules.
#include "accounts/account_rules.hpp"

#include <random>
#include <regex>

#include "accounts/ui.hpp"
#include "accounts/word_lists.hpp"
#include "engine/store/crypto.hpp"

namespace qv::accounts {
namespace {

// Checks what is typed into an account form, prepares a new local account and asks the backend
// whether a value is in use. The form rules touch no state and return the first refusal they meet,
// or nothing when the value passes. The backend functions return at once and report later, through
// `done` or `gotNumberOffline`; the globals and client given to countLocalAccount() must outlive
// its requests. A new account gets its drawn password, then the reset of old progress, then its
// own values and the count.
constexpr const char* kEmailFormat = "Please use a proper email format.";

// Plain range tests, because std::isalnum follows the locale and must not be given a negative
// char. The bytes of a multi-byte UTF-8 letter all fail here.
bool asciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The answer of a one-record lookup: an error, or whether the list held a record.
void answerLookup(const NubixResponse& r, const CheckDone& done) {
    // `taken` is false on an error too, so `done` has to look at the error first.
    if (r.failed()) return done(r.error.value_or("no answer"), false);
    if (!r.result.is_array()) return done(std::string("Data could not be decoded"), false);
    done(std::nullopt, !r.result.empty());
}

}  // namespace

std::optional<Refusal> emailRule(const std::optional<std::string>& candidate) {
    if (!candidate || candidate->empty()) return Refusal{"Sorry", kEmailFormat};
    if (candidate->size() > 50)
        return Refusal{"Sorry", "That email address it too long, maximum 50 characters."};
    static const std::regex form("[A-Za-z0-9.%+-]+@[A-Za-z0-9.%+-]+\\.[A-Za-z0-9]{2,4}");
    if (!std::regex_match(*candidate, form)) return Refusal{"Sorry", kEmailFormat};
    return std::nullopt;
}

std::optional<Refusal> userNameRule(const std::string& candidate) {
    if (candidate.size() > 28) return Refusal{"Sorry", "That userName it too long, maximum 28 characters."};
    if (candidate.size() < 4) return Refusal{"Sorry", "That userName it too short, minimum 4 characters."};
    for (char c : candidate)
        if (!asciiAlnum(c))
            return Refusal{"Sorry",
                           "Only Letters and Numbers are allowed.  No spaces or special characters."};
    if (containsBadWord(candidate))
        return Refusal{
            "Sorry",
            "That userName contains a word that is not allowed by our servers.  Please try a different "
            "userName."};
    return std::nullopt;
}

std::optional<Refusal> signUpPasswordRule(const std::optional<std::string>& password,
                                          const std::optional<std::string>& confirmation) {
    // A missing password counts as empty and is refused as too short; the confirmation is looked
    // at only once the length fits.
    const std::string pw = password.value_or("");
    if (pw.size() < 8) return Refusal{"Sorry", "Password is too short, minimum 8 characters."};
    if (pw.size() > 20) return Refusal{"Sorry", "Password is too long, maximum 20 characters."};
    if (!confirmation || confirmation->empty()) return Refusal{"Error", "All fields required"};
    if (pw != *confirmation) return Refusal{"Sorry", "Passwords don't match, please try again."};
    return std::nullopt;
}

std::string supportErrorText(const Settings& settings) {
    return "An error occurred, please try again.\n\nIf the error persists, please visit " +
           settings.supportWebAddress + ".";
}

std::string drawAccountPassword() {
    std::string digits;
    std::random_device fallback;  // only if the system generator cannot be read, so this never hangs
    for (int tries = 0; digits.size() < 8; ++tries) {
        auto bytes = engine::store::randomBytes(16);
        if (!bytes) {
            // Nine failed reads are let pass; from the tenth on each failure adds one digit, so
            // with no generator at all the loop ends after 17 passes.
            if (tries > 8) digits += static_cast<char>('0' + fallback() % 10);
            continue;
        }
        // 250 is the largest multiple of 10 below 256: taking only bytes under it keeps the digits even.
        for (unsigned char b : bytes.value())
            if (b < 250 && digits.size() < 8) digits += static_cast<char>('0' + b % 10);
    }
    return digits;
}

void startFromDefaultProgress(Globals& g) {
    const Globals fresh;
    // Copied out before the assignment and put back after it, so the list survives whatever the
    // assignment does to `collectTable`.
    auto players = g.collectTable.playerTable;
    static_cast<ProgressFields&>(g) = static_cast<const ProgressFields&>(fresh);
    g.collectTable.playerTable = std::move(players);
    g.userId.reset();
    g.objectId.reset();
    g.userDataObjId = fresh.userDataObjId;
    g.sessionToken.reset();
    g.passwordVerifier.reset();
    g.Pic.reset();
    g.messages.reset();
    g.newWins = g.newLosses = 0;
    g.playedOffline = 0;
}

void countLocalAccount(Globals& g, const Settings& settings, ModNubix& client) {
    if (g.internetAvailable != 1) {
        g.collectTable.gotNumberOffline = true;
        return;
    }
    const std::string id = settings.customerCountObjectId;
    client.getObject(
        "customerCount", id, [&g, &client, id](const NubixResponse& r, const engine::net::HttpEvent&) {
            // A failed or non-object answer gives end() here, and the test below leaves before
            // `trial` is read unless it is there and a number: 41 is sent on as 42.
            auto trial = r.failed() || !r.result.is_object() ? r.result.end() : r.result.find("trial");
            if (r.failed() || !r.result.is_object() || trial == r.result.end() || !trial->is_number()) {
                g.collectTable.gotNumberOffline = true;
                return;
            }
            // The backend adds exactly one whatever is sent; the value read plus one is what it will hold.
            const long long next = trial->get<long long>() + 1;
            client.updateObject("customerCount", id, {{"trial", next}},
                                [&g](const NubixResponse& u, const engine::net::HttpEvent&) {
                                    if (u.failed()) g.collectTable.gotNumberOffline = true;
                                });
        });
}

void checkEmailTaken(const std::string& email, CheckDone done, ModNubix& client) {
    NubixQuery q;
    q.where = {{"email", lowerCase(email)}};
    q.limit = 1;
    client.getObjects("userData", q,
                      [done = std::move(done)](const NubixResponse& r, const engine::net::HttpEvent&) {
                          answerLookup(r, done);
                      });
}

void checkNameTaken(const std::string& name, CheckDone done, ModNubix& client) {
    NubixQuery q;
    // Without the anchors `ann` would also find `Joanne`, and without the escaping a dot in the
    // name would match any character.
    q.where = {{"name", {{"$regex", "^" + ModNubix::escapePattern(name) + "$"}, {"$options", "i"}}}};
    q.limit = 1;
    client.getObjects("userData", q,
                      [done = std::move(done)](const NubixResponse& r, const engine::net::HttpEvent&) {
                          answerLookup(r, done);
                      });
}

}  // namespace qv::accounts
