// One numbered channel: an OpenAL source with its volume, pitch, fades and the playback it holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/stream.hpp"
#include "engine/core/memory.hpp"

namespace engine::audio {

// Decoded samples in an OpenAL buffer, or a stream; shared by every handle and channel that uses it.
struct SoundData {
    bool placeholder = false;
    int channels = 1;
    int rate = 44100;
    std::int64_t frames = 0;
    unsigned buffer = 0;  // whole sounds
    std::shared_ptr<Stream> stream;
    LiveCount<SoundData> counted;

    SoundData() = default;
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
    ~SoundData();
    double durationMs() const { return rate > 0 ? static_cast<double>(frames) * 1000.0 / rate : 0.0; }
};

// A straight line from one value to another over a time.
struct Ramp {
    float from = 0, to = 0;
    double length = 0, elapsed = 0;
    bool running = false;

    void start(float a, float b, double ms) { from = a, to = b, length = ms, elapsed = 0, running = true; }
    float advance(double dt) {
        elapsed += dt;
        if (elapsed >= length) running = false;
        double t = length > 0 ? std::min(1.0, elapsed / length) : 1.0;
        return static_cast<float>(from + (to - from) * t);
    }
};

class Channel {
  public:
    enum class State { Idle, Playing, Paused };

    explicit Channel(int number);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    const int number;
    // Kept across plays.
    float volume = 1.0f;
    float pitch = 1.0f;
    Ramp volumeFade;
    // The current playback.
    State state = State::Idle;
    SoundHandle handle;
    std::string path;
    std::shared_ptr<SoundData> sound;
    int loops = 0;
    float envelope = 1.0f;  // the sound's own fade-in or fade-out
    Ramp envelopeFade;
    bool fadingOut = false;
    double durationLeft = -1;  // ms; negative = no limit
    std::function<void(const CompletionEvent&)> onComplete;

    // Queues the sound and starts the source. Headless, a stream decodes here whatever its read-ahead lacks.
    void start(bool headless);
    // Streams: hands finished buffers back and queues more; restarts a source that ran dry before its end.
    void refill(bool headless);
    // The source has played everything it was given and nothing more will come.
    bool finished();
    void pauseSource();
    void resumeSource();
    void rewindSource(bool headless);
    // Stops the source and forgets the playback; the caller reports the completion.
    void halt();
    void applyGain();
    void applyPitch();

  private:
    void queueStatic();
    void reclaimProcessed();
    void fillQueue(bool headless);
    // Winds the stream back to its start with all its passes to come, and queues the first buffers.
    void queueStreamFromStart(bool headless);
    void detachAll();

    unsigned source_ = 0;
    std::vector<unsigned> streamBuffers_;  // made on first stream play, kept until the channel goes
    std::vector<unsigned> freeBuffers_;
    std::vector<std::int16_t> scratch_;
    int passesLeft_ = 0;  // stream passes still to queue; -1 = for ever
    bool lastPassQueued_ = false;
    float sentGain_ = 1.0f;  // the source's AL_GAIN as last set (OpenAL's default at first)
};

}  // namespace engine::audio
