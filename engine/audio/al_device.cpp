// Opening OpenAL Soft devices and rendering the loopback one.
#include "engine/audio/al_device.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine::audio {

namespace {
// Enough mono sources for 32 channels with room to spare; stereo music also takes a mono slot in OpenAL Soft.
constexpr int kSources = 64;
}  // namespace

bool AlDevice::makeContext(const int* attributes, std::string& error) {
    context_ = alcCreateContext(device_, attributes);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        error = "cannot create an OpenAL context";
        return false;
    }
    // The channels play flat, not placed in space.
    alDistanceModel(AL_NONE);
    return true;
}

std::unique_ptr<AlDevice> AlDevice::openLoopback(int sampleRate, std::string& error) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback device";
        return nullptr;
    }
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto renderFn =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openFn || !renderFn) {
        error = "OpenAL has no loopback device";
        return nullptr;
    }
    std::unique_ptr<AlDevice> dev(new AlDevice);
    dev->device_ = openFn(nullptr);
    if (!dev->device_) {
        error = "cannot open the OpenAL loopback device";
        return nullptr;
    }
    const int attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                              ALC_FLOAT_SOFT,           ALC_FREQUENCY,   sampleRate,
                              ALC_MONO_SOURCES,         kSources,        0};
    if (!dev->makeContext(attributes, error)) return nullptr;
    dev->renderFn_ = reinterpret_cast<RenderFn>(renderFn);
    dev->sampleRate_ = sampleRate;
    return dev;
}

std::unique_ptr<AlDevice> AlDevice::openDefault(std::string& error) {
    std::unique_ptr<AlDevice> dev(new AlDevice);
    dev->device_ = alcOpenDevice(nullptr);
    if (!dev->device_) {
        error = "no sound device";
        return nullptr;
    }
    const int attributes[] = {ALC_MONO_SOURCES, kSources, 0};
    if (!dev->makeContext(attributes, error)) return nullptr;
    int rate = 44100;
    alcGetIntegerv(dev->device_, ALC_FREQUENCY, 1, &rate);
    dev->sampleRate_ = rate;
    return dev;
}

AlDevice::~AlDevice() {
    if (context_) {
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
}

void AlDevice::render(float* out, std::size_t frames) {
    if (!renderFn_ || frames == 0) return;
    renderFn_(device_, out, static_cast<int>(frames));
}

float AlDevice::peakOf(const float* samples, std::size_t count) {
    // The largest magnitude through the bits: without the sign, finite floats order as their bit patterns
    // do, and a signed integer maximum vectorises where a float one (NaN rules) does not.
    std::int32_t peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        bits &= 0x7fffffff;
        bits = bits <= 0x7f800000 ? bits : 0;  // a NaN counts as silence, as the float comparison had it
        peak = bits > peak ? bits : peak;
    }
    float out;
    std::memcpy(&out, &peak, sizeof out);
    return out;
}

}  // namespace engine::audio
