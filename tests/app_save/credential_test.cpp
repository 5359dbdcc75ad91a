// Row 2 and the device entries never hold a password that can be turned back.
#include <chrono>
#include <thread>

#include "engine/core/main_queue.hpp"
#include "engine/store/crypto.hpp"
#include "save_fixture.hpp"

namespace qv::testing {
namespace {

// Checks how a credential is made, recognised and compared, first on the plain functions and then
// through row 2 and the device entries. A typed password becomes a salted verifier, and later
// checks run against that text. classifyStoredCredential sorts a stored text into none, verifier,
// session token or older encrypted password, and checkStoredPassword accepts a password against
// the verifier and the encrypted form. In the store, an online account with a session token saves
// the token, and otherwise the verifier is saved. An older encrypted password is replaced by a
// verifier at the pull and push that follow.
TEST(Credential, VerifierChecksThePasswordAndHidesIt) {
    auto v = makePasswordVerifier("hunter2!", VerifierCost::Minimum);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_TRUE(isPasswordVerifier(v.value()));
    EXPECT_EQ(v.value().find("hunter2"), std::string::npos);
    EXPECT_TRUE(verifyPassword(v.value(), "hunter2!"));
    EXPECT_FALSE(verifyPassword(v.value(), "hunter2?"));
    EXPECT_FALSE(verifyPassword("not a verifier", "hunter2!"));
    // Salted: the same password gives another verifier.
    EXPECT_NE(makePasswordVerifier("hunter2!", VerifierCost::Minimum).value(), v.value());
}

// A save file names its verifier's Argon2 cost; only the costs the game writes are spent. The edited
// ones below would each run for minutes or take a gigabyte if libsodium were handed them.
TEST(Credential, OnlyTheCostsTheGameWritesAreVerified) {
    const std::string good = makePasswordVerifier("pw", VerifierCost::Minimum).value();
    // Finds the cost section between two dollar signs. The second search starts at from + 1, since
    // starting at from would find the same sign again. withCost swaps that section and keeps the
    // salt and hash, so a refusal comes from the cost alone.
    const auto from = good.find("$m="), to = good.find('$', from + 1);
    ASSERT_NE(to, std::string::npos);
    auto withCost = [&](const std::string& cost) {
        return good.substr(0, from) + "$" + cost + good.substr(to);
    };
    EXPECT_TRUE(hasWrittenVerifierCost(good));
    EXPECT_TRUE(verifyPassword(good, "pw"));
    const auto interactive = makePasswordVerifier("pw", VerifierCost::Interactive).value();
    EXPECT_TRUE(hasWrittenVerifierCost(interactive));
    EXPECT_TRUE(verifyPassword(interactive, "pw"));
    // Besides huge costs, the list has a lane count of 2, a missing p, an extra field, an empty
    // number, a negative one and 18446744073709551616, which is 2 to the 64th and would wrap to 0
    // in an unsigned 64-bit integer.
    for (const std::string cost :
         {"m=1048576,t=4294967295,p=1", "m=8,t=4294967295,p=1", "m=1048576,t=1,p=1", "m=8,t=1,p=2", "m=8,t=1",
          "m=8,t=1,p=1,x=2", "m=,t=1,p=1", "m=8,t=-1,p=1", "m=18446744073709551616,t=1,p=1"}) {
        const std::string tampered = withCost(cost);
        EXPECT_FALSE(hasWrittenVerifierCost(tampered)) << cost;
        EXPECT_FALSE(verifyPassword(tampered, "pw")) << cost;
        EXPECT_FALSE(checkStoredPassword(tampered, "pw", "QvRacing10")) << cost;
    }
    // This one names argon2i instead of argon2id, so the algorithm prefix counts as well as the
    // numbers.
    EXPECT_FALSE(hasWrittenVerifierCost("$argon2i$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA"));
}

// The check runs off the loop and answers through the main queue.
TEST(Credential, TheAsyncCheckAnswersOnTheLoop) {
    const std::string good = makePasswordVerifier("pw", VerifierCost::Minimum).value();
    std::vector<bool> answers;
    checkStoredPasswordAsync(good, "pw", "QvRacing10", [&](bool ok) { answers.push_back(ok); });
    checkStoredPasswordAsync(good, "pX", "QvRacing10", [&](bool ok) { answers.push_back(ok); });
    // The deadline turns a lost answer into a failed comparison instead of an endless loop. The
    // callbacks run inside drain() on this thread, so the vector needs no lock.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
        engine::MainQueue::instance().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST(Credential, StoredFormsAreToldApart) {
    const std::string phrase = "QvRacing10";
    using Kind = StoredCredential::Kind;
    auto legacy = engine::store::encryptWithPassPhrase("old pw", phrase);
    ASSERT_TRUE(legacy);
    auto verifier = makePasswordVerifier("pw", VerifierCost::Minimum).value();
    EXPECT_EQ(classifyStoredCredential("0", phrase).kind, Kind::None);
    EXPECT_EQ(classifyStoredCredential("", phrase).kind, Kind::None);
    EXPECT_EQ(classifyStoredCredential(verifier, phrase).kind, Kind::Verifier);
    EXPECT_EQ(classifyStoredCredential("r:4f2a9c0d1e", phrase).kind, Kind::SessionToken);
    auto old = classifyStoredCredential(legacy.value(), phrase);
    EXPECT_EQ(old.kind, Kind::LegacyPassword);
    EXPECT_EQ(old.value, "old pw");

    EXPECT_TRUE(checkStoredPassword(verifier, "pw", phrase));
    EXPECT_TRUE(checkStoredPassword(legacy.value(), "old pw", phrase));
    EXPECT_FALSE(checkStoredPassword(legacy.value(), "old pX", phrase));
    // A session token is not a password: typing the exact stored text must not pass the check.
    EXPECT_FALSE(checkStoredPassword("r:token", "r:token", phrase));
}

TEST_F(SaveStoreTest, LocalAccountKeepsAVerifierInRowTwo) {
    g->email = "ann@example.com";
    g->password = "my secret";
    ASSERT_TRUE(store->createDatabase());
    auto row2 = *row(g->email, 2);
    EXPECT_TRUE(verifyPassword(row2, "my secret"));
    EXPECT_EQ(g->passwordVerifier, row2);
    // Saving again with the same password keeps the same verifier.
    ASSERT_TRUE(store->dbPush());
    // Verifiers are salted, so making a new one for the same password would give different text.
    // Equality shows that the one in memory was reused.
    EXPECT_EQ(row(g->email, 2), row2);

    restart();
    g->email = "ann@example.com";
    ASSERT_TRUE(store->dbPull());
    EXPECT_EQ(g->passwordVerifier, row2);
    EXPECT_EQ(g->password, "0");  // never turned back into the password
    EXPECT_FALSE(g->sessionToken.has_value());
}

TEST_F(SaveStoreTest, OnlineAccountKeepsItsSessionTokenInRowTwo) {
    g->email = "bo@example.com";
    g->password = "typed pw";
    g->collectTable.onlineAccount = true;
    g->sessionToken = "r:session-abc";
    ASSERT_TRUE(store->createDatabase());
    EXPECT_EQ(row(g->email, 2), "r:session-abc");
    EXPECT_FALSE(store->dbPushSpecial());  // no device file yet: reported, and none half made
    EXPECT_FALSE(std::filesystem::exists(file("0")));
    alerts.clear();

    restart();
    // With the email back at its default after the restart, this creates the device file that
    // dbPushSpecial needs. Setting bo's email first would open the account file instead.
    ASSERT_TRUE(store->createDatabase());
    g->email = "bo@example.com";
    g->collectTable.onlineAccount = true;
    g->sessionToken = "r:session-abc";
    ASSERT_TRUE(store->dbPushSpecial());
    restart();
    ASSERT_TRUE(store->dbPullSpecial());
    EXPECT_EQ(g->email, "bo@example.com");
    EXPECT_EQ(g->sessionToken, "r:session-abc");
    EXPECT_EQ(g->password, "0");
}

TEST_F(SaveStoreTest, DroppedSessionFallsBackToTheVerifier) {
    g->email = "bo@example.com";
    g->password = "typed pw";
    g->collectTable.onlineAccount = true;
    // The account is marked online but no session token is set, so row 2 gets a verifier of the
    // typed password rather than being left without a credential.
    ASSERT_TRUE(store->createDatabase());
    EXPECT_TRUE(verifyPassword(*row(g->email, 2), "typed pw"));
}

TEST_F(SaveStoreTest, OlderEncryptedRowIsReadAndRewrittenSafely) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto legacy = engine::store::encryptWithPassPhrase("old pw", settings.passPhrase);
    ASSERT_TRUE(legacy);
    sql(g->email, "UPDATE times SET fasttime = '" + legacy.value() + "' WHERE id = 2");
    // The encrypted form can be turned back, so this pull puts the plain password in memory,
    // unlike a pull of a verifier. The next push needs it there to compute the verifier.
    ASSERT_TRUE(store->dbPull());
    EXPECT_EQ(g->password, "old pw");
    ASSERT_TRUE(store->dbPush());
    EXPECT_TRUE(verifyPassword(*row(g->email, 2), "old pw"));
}

TEST_F(SaveStoreTest, OlderEncryptedDeviceEntriesBecomeVerifiers) {
    ASSERT_TRUE(store->createDatabase());  // device file
    auto legacy = engine::store::encryptWithPassPhrase("bo's pw", settings.passPhrase);
    ASSERT_TRUE(legacy);
    Json list = Json::array({{{"e", "bo@example.com"}, {"p", legacy.value()}, {"n", "Bo"}, {"u", "true"}},
                             {{"e", "cy@example.com"}, {"n", "Cy"}, {"u", "false"}}});
    sql("0", "UPDATE times SET fasttime = '" + list.dump() + "' WHERE id = 60");
    // The pull reads the encrypted p and the push writes the list back with a verifier in its
    // place. The second entry has no p and must not gain one.
    ASSERT_TRUE(store->dbPullSpecial());
    ASSERT_TRUE(store->dbPushSpecial());
    auto stored = Json::parse(*row("0", 60));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(verifyPassword(stored[0]["p"].get<std::string>(), "bo's pw"));
    EXPECT_FALSE(stored[1].contains("p"));
}

}  // namespace
}  // namespace qv::testing
