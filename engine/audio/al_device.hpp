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

    // Loopback only: mixes `frames` stereo frames and returns their peak absolute sample value.
    float render(std::size_t frames);

  private:
    AlDevice() = default;
    bool makeContext(const int* attributes, std::string& error);

    using RenderFn = void (*)(ALCdevice*, void*, int);
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    RenderFn renderFn_ = nullptr;
    int sampleRate_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine::audio
