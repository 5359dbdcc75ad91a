// Test set-up for audio: a headless mixer, a private folder of generated Ogg tones, and virtual frames.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "tests/support/temp_dir.hpp"

namespace audiotest {

// Writes a sine tone of exactly `seconds` as Ogg Vorbis.
void writeTone(const std::filesystem::path& path, double seconds, int channels = 1, int rate = 44100,
               float amplitude = 0.5f);

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A tone file in this test's folder; the full path.
    std::string tone(const std::string& name, double seconds, int channels = 1, int rate = 44100);
    // Runs the audio step of whole 1/60 s frames until `ms` of virtual time have passed.
    void advance(double ms);
    // Runs frames until `channel` goes idle; the virtual ms that took, or -1 after `limitMs`.
    double msUntilIdle(int channel, double limitMs = 10000);
    double elapsedMs() const { return elapsed_; }

    testsupport::TempDir scratch_{"quorvex-audio"};
    const std::filesystem::path& dir_ = scratch_.path();

  private:
    double elapsed_ = 0;
};

}  // namespace audiotest
