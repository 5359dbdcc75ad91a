// The OpenAL device and context the mixer plays through: the sound card, or a loopback device we render
// ourselves.
#pragma once

#include <AL/alc.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class AlDevice {
  public:
    // Loopback: nothing plays until render() mixes it, so time passes only as the caller says.
    static std::unique_ptr<AlDevice> openLoopback(int sampleRate, std::string& error);
    static std::unique_ptr<AlDevice> openDefault(std::string& error);
    ~AlDevice();
    AlDevice(const AlDevice&) = delete;
    AlDevice& operator=(const AlDevice&) = delete;

    bool loopback() const { return renderFn_ != nullptr; }
    int sampleRate() const { return sampleRate_; }

    // Loopback only: mixes `frames` stereo frames into `out` (2 floats a frame).
    void render(float* out, std::size_t frames);

    // The largest magnitude among `count` samples (a NaN counts as silence).
    static float peakOf(const float* samples, std::size_t count);

  private:
    AlDevice() = default;
    bool makeContext(const int* attributes, std::string& error);

    using RenderFn = void (*)(ALCdevice*, void*, int);
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    RenderFn renderFn_ = nullptr;
    int sampleRate_ = 0;
};

}  // namespace engine::audio
