// Argon2id verifiers through libsodium, and the older pass-phrase form through the engine's crypto.
#include "app/save/credential.hpp"

#include <sodium.h>

#include <charconv>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/main_queue.hpp"
#include "engine/store/crypto.hpp"

namespace qv {
namespace {

// Makes and checks Argon2id password verifiers, and works out which of several forms a stored
// credential has. A stored string is classified first, and its kind decides whether a typed
// password is checked by hashing or by direct comparison. The asynchronous check hands the same
// work to a single worker thread, which posts the outcome to the main queue. libsodium is started
// once, on first need, and the outcome is kept for the life of the process.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string keyedHash(std::string_view text, const std::string& key) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<const unsigned char*>(key.data()), key.size());
    // The hash is raw bytes that may include NUL, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The (memory KiB, passes, lanes) the game writes: libsodium's minimum and interactive limits.
struct ArgonCost {
    unsigned long long kib, passes, lanes;
};
// These rows must agree with the limits makePasswordVerifier passes, or verifyPassword refuses the
// game's own verifiers. libsodium takes memory in bytes while the verifier text gives KiB:
// 67108864 / 1024 = 65536, so the interactive row matches "m=65536,t=2,p=1". libsodium uses one
// lane.
constexpr ArgonCost kWrittenCosts[] = {
    {crypto_pwhash_MEMLIMIT_MIN / 1024, crypto_pwhash_OPSLIMIT_MIN, 1},
    {crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024, crypto_pwhash_OPSLIMIT_INTERACTIVE, 1},
};

// Reads "<key>=<digits>" at the front of `text` and the character after it.
bool takeNumber(std::string_view& text, std::string_view key, char after, unsigned long long& out) {
    if (!text.starts_with(key)) return false;
    text.remove_prefix(key.size());
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The test for the end of the text must come before *end is read.
    if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != after)
        return false;
    // Dropping the separator as well leaves the next key in front: "m=65536,t=2,p=1$" becomes
    // "t=2,p=1$".
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

// Password checks run here, one at a time, off the loop; the thread lives while there is work.
class CheckWorker {
  public:
    static CheckWorker& instance() {
        static CheckWorker worker;
        return worker;
    }

    void submit(std::function<bool()> check, std::function<void(bool)> done) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({std::move(check), std::move(done)});
        if (running_) return;
        // Assigning to a joinable std::thread would terminate the program, hence the join. Joining
        // under the lock cannot deadlock, because the old thread cleared running_ as its last act
        // under that lock and does not take it again.
        if (thread_.joinable()) thread_.join();  // the last thread has left its loop
        running_ = true;
        thread_ = std::thread([this] { loop(); });
    }

    ~CheckWorker() {
        {
            // Waiting jobs are dropped and their callbacks do not run; a check already under way
            // is waited for. The lock must be released before the join, as loop needs it to
            // finish.
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.clear();
        }
        if (thread_.joinable()) thread_.join();
    }

  private:
    struct Job {
        std::function<bool()> check;
        std::function<void(bool)> done;
    };
    CheckWorker() : queue_(engine::MainQueue::instance()) {}  // the queue must outlive the worker

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // The check runs unlocked so that submit does not block its caller for the length of a
            // hash. The job has been moved out of the deque by then.
            lock.unlock();
            const bool ok = job.check();
            if (job.done) queue_.post([done = std::move(job.done), ok] { done(ok); });
            lock.lock();
        }
        // Cleared under the same lock that found the deque empty, so a submit either has its job
        // picked up by this thread or sees false and starts another.
        running_ = false;
    }

    engine::MainQueue& queue_;
    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace

bool hasWrittenVerifierCost(std::string_view verifier) {
    std::string_view rest = verifier;
    if (!rest.starts_with("$argon2id$v=19$")) return false;
    rest.remove_prefix(std::string_view("$argon2id$v=19$").size());
    ArgonCost c{};
    if (!takeNumber(rest, "m=", ',', c.kib) || !takeNumber(rest, "t=", ',', c.passes) ||
        !takeNumber(rest, "p=", '$', c.lanes))
        return false;
    // A row must match as a whole; minimum memory with interactive passes is refused.
    for (const ArgonCost& w : kWrittenCosts)
        if (c.kib == w.kib && c.passes == w.passes && c.lanes == w.lanes) return true;
    return false;
}

VerifierCost verifierCostFromSetting(std::string_view setting) {
    return setting == "min" ? VerifierCost::Minimum : VerifierCost::Interactive;
}

// The salt is drawn afresh on each call, so two verifiers of one password differ and can only be
// compared through verifyPassword.
engine::Result<std::string> makePasswordVerifier(std::string_view password, VerifierCost cost) {
    if (!sodiumReady()) return engine::makeError("libsodium could not start");
    unsigned long long ops =
        cost == VerifierCost::Minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem =
        cost == VerifierCost::Minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return engine::makeError("the password verifier could not be made (out of memory)");
    // libsodium ends the text with NUL inside the fixed buffer, so the string stops there.
    return std::string(out);
}

bool isPasswordVerifier(std::string_view text) {
    return text.starts_with("$argon2id$");
}

// A verifier names its own cost, and a save file can be edited: any cost but the ones the game writes is
// a damaged verifier, refused before libsodium spends it.
bool verifyPassword(std::string_view verifier, std::string_view password) {
    // crypto_pwhash_STRBYTES counts the closing NUL, so a text of that length or more cannot be a
    // verifier.
    if (!sodiumReady() || !isPasswordVerifier(verifier) || verifier.size() >= crypto_pwhash_STRBYTES)
        return false;
    if (!hasWrittenVerifierCost(verifier)) return false;
    std::string terminated(verifier);  // libsodium wants a NUL-terminated string
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

engine::Result<std::string> protectGeneratedPassword(std::string_view password, std::string_view passPhrase) {
    auto cipher = engine::store::encryptWithPassPhrase(password, passPhrase);
    if (!cipher) return cipher.error();
    return std::string(kGeneratedPasswordMark) + cipher.value();
}

// The order of tests matters: the two forms with a known prefix come first, then a trial
// decryption, and whatever is left is taken as a session token.
StoredCredential classifyStoredCredential(std::string_view stored, std::string_view passPhrase) {
    using Kind = StoredCredential::Kind;
    if (stored.empty() || stored == "0") return {Kind::None, {}};
    if (stored.starts_with(kGeneratedPasswordMark)) {
        auto plain =
            engine::store::decryptWithPassPhrase(stored.substr(kGeneratedPasswordMark.size()), passPhrase);
        if (!plain) return {Kind::None, {}};  // damaged, or another pass phrase: nothing to use
        return {Kind::GeneratedPassword, std::move(plain.value())};
    }
    if (isPasswordVerifier(stored)) return {Kind::Verifier, std::string(stored)};
    // The older form is openssl's salted format, which a backend token never matches.
    if (auto plain = engine::store::decryptWithPassPhrase(stored, passPhrase))
        return {Kind::LegacyPassword, std::move(plain.value())};
    return {Kind::SessionToken, std::string(stored)};
}

bool checkStoredPassword(std::string_view stored, std::string_view password, std::string_view passPhrase) {
    auto c = classifyStoredCredential(stored, passPhrase);
    if (c.kind == StoredCredential::Kind::Verifier) return verifyPassword(c.value, password);
    // sodium_memcmp compares a single length in constant time, so the sizes must be found equal
    // first.
    if (c.kind == StoredCredential::Kind::LegacyPassword ||
        c.kind == StoredCredential::Kind::GeneratedPassword)
        return sodiumReady() && c.value.size() == password.size() &&
               sodium_memcmp(c.value.data(), password.data(), password.size()) == 0;
    // A session token or an absent credential matches no typed password, not even an empty one.
    return false;
}

void checkStoredPasswordAsync(std::string stored, std::string password, std::string passPhrase,
                              std::function<void(bool)> done) {
    // The strings are moved into the job because the check may run after the caller has returned.
    CheckWorker::instance().submit(
        [stored = std::move(stored), password = std::move(password), passPhrase = std::move(passPhrase)] {
            return checkStoredPassword(stored, password, passPhrase);
        },
        std::move(done));
}

// If libsodium did not start, the key stays empty; verifierFor then fails on the same remembered
// result before using it.
VerifierCache::VerifierCache() {
    if (sodiumReady()) {
        key_.resize(crypto_generichash_KEYBYTES);
        randombytes_buf(key_.data(), key_.size());
    }
}

engine::Result<std::string> VerifierCache::verifierFor(std::string_view password, VerifierCost cost) {
    if (!sodiumReady()) return engine::makeError("libsodium could not start");
    std::string h = keyedHash(password, key_);
    if (!verifier_.empty() && h == passwordHash_) return verifier_;
    auto v = makePasswordVerifier(password, cost);
    if (!v) return v;
    // Both fields change only after success, so a failed attempt leaves the earlier hash and
    // verifier still belonging together.
    passwordHash_ = std::move(h);
    verifier_ = v.value();
    return v;
}

}  // namespace qv
