// Pass-phrase encryption, Base64 and random bytes.
#include "engine/store/crypto.hpp"

#include <gtest/gtest.h>

using namespace engine::store;

namespace {
// Checks the Base64, pass-phrase and random-byte helpers by their results alone. The tests share
// nothing but this phrase, so they can run in any order. Sealed text is itself Base64, which is
// why the pass-phrase tests also lean on base64Decode and base64Encode, both to inspect output and
// to build malformed input. Where a result is random, the tests check its length, its characters
// or that two draws differ, not a fixed value.
const std::string kPhrase = "Qv!x.pass?";
}

TEST(IoBase64, Rfc4648Vectors) {
    // The last case needs the explicit length 3, or the leading zero byte would end the string.
    // Its bytes 00 ff fe split into the six-bit values 0, 15, 63 and 62, giving "AP/+" and so
    // covering the last two symbols of the alphabet.
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(plain), encoded);
        auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded.ok()) << encoded;
        EXPECT_EQ(decoded.value(), plain);
    }
    // Blanks and line ends around the text are skipped rather than refused.
    EXPECT_EQ(base64Decode(" Zm9v\n").value(), "foo");
}

TEST(IoBase64, RefusesTextOutsideTheAlphabet) {
    // In order: a length that is no multiple of four, a foreign character, padding inside a group,
    // data after padding, the URL variant of the alphabet, and padding with no data.
    for (std::string bad : {"Zm9", "Zm9v!A==", "Z=9v", "Zg==Zg==", "Zm-_", "===="})
        EXPECT_FALSE(base64Decode(bad).ok()) << bad;
}

TEST(IoPassPhrase, RoundTripsPasswords) {
    for (std::string password : {"0", "12345678", "p@ss'w\"ord!\\;", "",
                                 "long password with spaces 0123456789abcdef", "\xc3\xa9t\xc3\xa9"}) {
        auto sealed = encryptWithPassPhrase(password, kPhrase);
        ASSERT_TRUE(sealed.ok());
        // The sealed text has to stay on one line, however long the password is.
        EXPECT_EQ(sealed.value().find('\n'), std::string::npos);
        EXPECT_TRUE(base64Decode(sealed.value()).ok());
        auto opened = decryptWithPassPhrase(sealed.value(), kPhrase);
        ASSERT_TRUE(opened.ok()) << password;
        EXPECT_EQ(opened.value(), password);
    }
    // A fresh salt each time: equal passwords do not give equal texts.
    EXPECT_NE(encryptWithPassPhrase("same", kPhrase).value(), encryptWithPassPhrase("same", kPhrase).value());
}

TEST(IoPassPhrase, OpensTextMadeByTheOpensslTool) {
    // printf 'hunter2!' | openssl enc -aes-256-cbc -pbkdf2 -salt -a -A -pass pass:'Qv!x.pass?'
    auto opened = decryptWithPassPhrase("U2UljJOyG71Kw/ub8C2njqEPpudfXPZZoEX36lhCBjX=", kPhrase);
    // A round trip would still pass if sealing and opening changed together. This fixed text pins
    // key derivation, salt layout and padding to what openssl enc writes.
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened.value(), "hunter2!");
}

TEST(IoPassPhrase, WrongPhraseOrDamagedTextGivesNothingBack) {
    const std::string sealed = encryptWithPassPhrase("12345678", kPhrase).value();
    auto wrong = decryptWithPassPhrase(sealed, "another!!!");
    // A wrong key passes the padding check about once in 256 tries; it can still never give the password.
    EXPECT_TRUE(!wrong.ok() || wrong.value() != "12345678");

    std::string flipped = sealed;
    // Base64 ends in at most two '=', so the third character from the end carries data. The swap
    // always changes it and stays inside the alphabet, so the text still decodes and the damage
    // reaches the decryption.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    auto damaged = decryptWithPassPhrase(flipped, kPhrase);
    EXPECT_TRUE(!damaged.ok() || damaged.value() != "12345678");

    // "short" cannot hold the marker and salt, the 16-byte "Salted__12345678" has no ciphertext
    // after them, and the last one has a plausible 32 bytes but the wrong marker.
    for (std::string bad :
         std::vector<std::string>{"", "not base64!", base64Encode("short"), base64Encode("Salted__12345678"),
                                  base64Encode("NoSalt__12345678abcdefghijklmnop")})
        EXPECT_FALSE(decryptWithPassPhrase(bad, kPhrase).ok()) << bad;
}

TEST(IoRandom, BytesHaveTheAskedLengthAndDiffer) {
    // Asking for zero bytes is a success with an empty string, not an error.
    EXPECT_EQ(randomBytes(0).value(), "");
    EXPECT_EQ(randomBytes(32).value().size(), 32u);
    EXPECT_NE(randomBytes(16).value(), randomBytes(16).value());
    // Two lower-case digits per byte: 8 bytes give 16 characters.
    auto hex = randomHex(8).value();
    EXPECT_EQ(hex.size(), 16u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}
