// Sounds and music: every file decodes with libvorbisfile to the length the manifest promises;
// the music player's 30 tracks are all there and no two tracks are the same recording.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/assets/manifest.hpp"

namespace {

struct Decoded {
    bool ok = false;
    double seconds = 0;
    int channels = 0;
};

// Decodes the whole stream, so that a file that only opens but breaks later fails too.
Decoded decode(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen((assets_test::resourceDir() / path).c_str(), &vf) != 0) return d;
    vorbis_info* vi = ov_info(&vf, -1);
    d.channels = vi ? vi->channels : 0;
    long rate = vi ? vi->rate : 0;
    char buf[8192];
    int section = 0;
    long total = 0;
    d.ok = rate > 0;
    for (;;) {
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (n == 0) break;
        if (n < 0) {
            d.ok = false;
            break;
        }
        total += n;
    }
    if (d.ok) d.seconds = static_cast<double>(total) / (2.0 * d.channels * rate);
    ov_clear(&vf);
    return d;
}

}  // namespace

TEST(AssetSounds, EverySoundDecodesToItsListedLength) {
    for (const char* kind : {"sound", "music"}) {
        for (const auto& e : assets_test::entriesOfKind(kind)) {
            const std::string path = e["path"];
            Decoded d = decode(path);
            ASSERT_TRUE(d.ok) << path;
            EXPECT_GE(d.seconds, e["minSeconds"].get<double>()) << path;
            EXPECT_LE(d.seconds, e["maxSeconds"].get<double>()) << path;
        }
    }
}

TEST(AssetSounds, TimerSoundLengthIsAFixedPlayableLimit) {
    // The timed gate runs for exactly as long as this sound plays, so its length is stated tightly.
    const nlohmann::json* e = assets_test::find("sounds/timerSound.ogg");
    ASSERT_TRUE(e);
    EXPECT_LE((*e)["maxSeconds"].get<double>() - (*e)["minSeconds"].get<double>(), 0.5);
    Decoded d = decode("sounds/timerSound.ogg");
    ASSERT_TRUE(d.ok);
    EXPECT_GE(d.seconds, 5.0);
}

TEST(AssetSounds, CounterSoundLastsTheTimeBetweenFlips) {
    // A mirror or invert race turns its view when this sound ends, as its 19.75 s bar runs out.
    const nlohmann::json* e = assets_test::find("sounds/counter.ogg");
    ASSERT_TRUE(e);
    EXPECT_NEAR((*e)["minSeconds"].get<double>(), 19.75, 0.02);
    EXPECT_NEAR((*e)["maxSeconds"].get<double>(), 19.75, 0.02);
    Decoded d = decode("sounds/counter.ogg");
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(d.seconds, 19.75, 0.05);
}

TEST(AssetSounds, MusicPlayerTracksAreAllMusic) {
    std::vector<std::string> files = {"menuSound",    "TheUprisingHasBegun", "LookToTheHeavens",
                                      "grandPrix1",   "grandPrix2",          "grandPrix3",
                                      "grandPrix4",   "raceFinished",        "raceFinishedLoss",
                                      "bossDefeated", "bossDefeated-old",    "endCredits"};
    for (int level = 1; level <= 18; ++level) files.push_back("level" + std::to_string(level) + "BgSound");
    ASSERT_EQ(files.size(), 30u);
    for (const std::string& f : files) {
        const nlohmann::json* e = assets_test::find("sounds/" + f + ".ogg");
        ASSERT_TRUE(e) << f;
        EXPECT_EQ((*e)["kind"], "music") << f;
    }
}

TEST(AssetSounds, NoTwoTracksAreTheSameRecording) {
    std::map<std::string, std::string> seen;
    for (const auto& e : assets_test::entriesOfKind("music")) {
        std::ifstream in(assets_test::resourceDir() / e["path"].get<std::string>(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        auto [it, fresh] = seen.emplace(bytes.str(), e["path"].get<std::string>());
        EXPECT_TRUE(fresh) << e["path"] << " repeats " << it->second;
    }
}
