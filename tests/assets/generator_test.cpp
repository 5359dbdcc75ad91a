// The generator's own workings: music loops are exactly their bar count long and differ by seed,
// the Vorbis writer's files decode to what was written, and particle files keep their settings.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <pugixml.hpp>

#include "tools/assets/src/music.hpp"
#include "tools/assets/src/pex.hpp"
#include "tools/assets/src/synth.hpp"
#include "tools/assets/src/vorbis_out.hpp"

namespace fs = std::filesystem;

// Exercises the asset generator on inputs made inside the tests: it renders music, encodes a tone
// and writes particle XML. Music is checked on its raw samples, while the other two outputs are
// read back with libvorbisfile and pugixml, so the writers are not judged by their own code. The
// tests share no state; the one real output file carries the process id in its name, which keeps
// test processes running side by side apart.
TEST(AssetGenerator, MusicLoopsLastExactlyTheirBars) {
    const int rate = 8000;
    for (double bpm : {90.0, 120.0, 150.0}) {
        assets::music::Style st{
            .seed = 3, .bpm = bpm, .root = 57, .mood = assets::music::Mood::drive, .bars = 8};
        std::vector<float> pcm = assets::music::render(st, rate);
        // The length must match to the sample, with the fraction cut off. At 90 bpm a beat is 60 /
        // 90 * 8000 = 5333.33 samples, so rounding at every beat could drift away from this total.
        EXPECT_EQ(pcm.size(), static_cast<size_t>(assets::music::lengthSeconds(st) * rate)) << bpm;
        float peak = 0;
        for (float x : pcm) peak = std::max(peak, std::fabs(x));
        // The lower bound catches a nearly silent render, the upper one samples outside the -1 to
        // 1 range of float audio.
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 1.0f);
    }
}

TEST(AssetGenerator, MusicIsFixedBySeedAndDiffersBetweenSeeds) {
    assets::music::Style a{.seed = 11, .bpm = 120, .root = 60, .mood = assets::music::Mood::calm, .bars = 4};
    assets::music::Style b = a;
    b.seed = 12;
    // Equality is sample for sample, so random state carried over from one render to the next
    // would show here.
    EXPECT_EQ(assets::music::render(a, 8000), assets::music::render(a, 8000));
    EXPECT_NE(assets::music::render(a, 8000), assets::music::render(b, 8000));
}

TEST(AssetGenerator, VorbisFilesDecodeToTheWrittenSound) {
    const int rate = 22050;
    std::vector<float> tone;
    assets::synth::add(tone, rate, 0,
                       assets::synth::Voice{.hz = 440, .seconds = 1.0, .release = 0.0, .amp = 0.5});
    // Cuts or pads the tone to exactly one second, 22050 samples, which the length checks below
    // rely on.
    tone.resize(rate);
    fs::path file = fs::temp_directory_path() / ("assets_vorbis_" + std::to_string(getpid()) + ".ogg");
    assets::writeOggVorbis(file.string(), tone, rate, 0.3f);

    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(file.c_str(), &vf), 0);
    EXPECT_EQ(ov_info(&vf, -1)->rate, rate);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 1);
    EXPECT_EQ(ov_pcm_total(&vf, -1), rate);
    double sum = 0;
    long n = 0;
    float** pcm;
    int section;
    // ov_read_float gives the samples decoded per channel, 0 at the end and a negative number on
    // an error. Both of the latter end the loop, and the check of n against rate then catches a
    // stream that broke off early.
    for (long got; (got = ov_read_float(&vf, &pcm, 4096, &section)) > 0;) {
        for (long i = 0; i < got; ++i) sum += pcm[0][i] * pcm[0][i];
        n += got;
    }
    // Also closes the file that ov_fopen opened, so it comes before the removal.
    ov_clear(&vf);
    fs::remove(file);
    EXPECT_EQ(n, rate);
    // A sine's loudness survives the lossy round trip: rms of the held part is near amp / sqrt 2.
    EXPECT_NEAR(std::sqrt(sum / n), 0.5 * 0.7 / std::sqrt(2.0), 0.05);
}

TEST(AssetGenerator, WritingToAMissingFolderFails) {
    EXPECT_THROW(assets::writeOggVorbis("/nonexistent-folder/x.ogg", std::vector<float>(100), 22050, 0.3f),
                 std::runtime_error);
}

TEST(AssetGenerator, ParticleFilesKeepTheirSettings) {
    assets::pex::Settings s;
    s.maxParticles = 77;
    s.lifespan = 1.25;
    s.emitterType = 1;
    // Green and alpha get values of their own, so a writer that mixed up the channels would fail
    // below.
    s.start = {0.5, 0.25, 1, 0.75};
    pugi::xml_document doc;
    std::string text = assets::pex::write(s, "tex.png");
    ASSERT_TRUE(doc.load_string(text.c_str()));
    pugi::xml_node root = doc.child("particleEmitterConfig");
    // pugixml answers a missing element or attribute with an empty handle and a default value, so
    // a setting left out fails its comparison instead of crashing.
    EXPECT_STREQ(root.child("texture").attribute("name").as_string(), "tex.png");
    EXPECT_EQ(root.child("maxParticles").attribute("value").as_int(), 77);
    EXPECT_DOUBLE_EQ(root.child("particleLifeSpan").attribute("value").as_double(), 1.25);
    EXPECT_EQ(root.child("emitterType").attribute("value").as_int(), 1);
    EXPECT_DOUBLE_EQ(root.child("startColor").attribute("green").as_double(), 0.25);
    EXPECT_DOUBLE_EQ(root.child("startColor").attribute("alpha").as_double(), 0.75);
}
