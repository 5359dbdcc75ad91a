// The game's audio: 32 numbered channels, sounds decoded once, music streamed, fades, pitch and completion
// events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine::audio {

constexpr int kChannels = 32;

// A loaded sound or stream. 0 is no sound; a disposed handle simply plays nothing.
struct SoundHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(SoundHandle, SoundHandle) = default;
};

enum class Mode {
    Auto,      // the sound card, or headless when there is none or QUORVEX_TEST is set
    Device,    // the sound card, following wall time; headless when there is none
    Headless,  // OpenAL's loopback device, mixed by us as frames pass: virtual time, inspectable
};

struct InitDef {
    Mode mode = Mode::Auto;
    // Relative sound paths start here; empty = the engine's resource folder (engine::Paths::current()).
    std::filesystem::path resourceRoot = {};
    int sampleRate = 44100;  // headless mixing rate
};

// Opens the device and joins the frame (after render, in FramePhase::Audio). Any other call opens it with the
// defaults when init was not called. Calling init again first shuts the old one down.
void init(const InitDef& def = {});
// Stops everything, drops every sound and pending completion, leaves the frame.
void shutdown();
bool isHeadless();
void setResourceRoot(const std::filesystem::path& root);  // empty = the engine's resource folder again

// A missing or damaged file logs one warning and gives a handle that plays silence for kPlaceholderMs.
constexpr double kPlaceholderMs = 250.0;
SoundHandle loadSound(const std::string& path);   // decoded whole, once per file while any handle holds it
SoundHandle loadStream(const std::string& path);  // decoded while it plays; one channel at a time
// As loadSound, and the engine holds the decoded sound until shutdown, so that a later scene's load of the
// same file shares it (the effects every race loads) even after every handle to it is disposed.
SoundHandle loadKeptSound(const std::string& path);
// Stops the channels playing it (their completion says not completed) and frees it.
void dispose(SoundHandle sound);
double getDuration(SoundHandle sound);  // ms of one pass; 0 for no sound

struct CompletionEvent {
    int channel = 0;
    SoundHandle sound;
    // True when it played to its end (or its `duration`); false when stopped or replaced.
    bool completed = false;
};

struct PlayDef {
    int channel = 0;      // 1..32; 0 = the first free channel above the reserved ones
    int loops = 0;        // extra passes; -1 = for ever
    double fadein = 0;    // ms from silence up to the channel's volume
    double duration = 0;  // ms after which it stops (counted as completed); 0 = no limit
    // Runs on the loop thread, in the audio step of a frame.
    std::function<void(const CompletionEvent&)> onComplete = nullptr;
};

// The channel it plays on, or 0 when there is no sound or no free channel. A channel that is busy is taken
// over: what played there stops and its completion reports not completed. Playback always starts at the
// beginning.
int play(SoundHandle sound, const PlayDef& def = {});

// For these, channel 0 means every channel. stop returns the number of channels it stopped.
int stop(int channel = 0);
void pause(int channel = 0);
void resume(int channel = 0);
void rewind(int channel = 0);
void rewindSound(SoundHandle sound);  // rewinds every channel that plays it

// Channel volume persists across plays; a sound is heard at master × channel volume × its own fade.
void setVolume(int channel, float volume);  // 0..1; cancels a running fade of that channel
float getVolume(int channel);
void setMasterVolume(float volume);
float masterVolume();
void fade(int channel, double ms, float volume);  // the channel volume moves there over ms
void fadeOut(int channel, double ms);     // fades the sound to silence, then stops it; the volume stays
void setPitch(int channel, float pitch);  // 1 = normal speed; persists across plays
float getPitch(int channel);

bool isChannelPlaying(int channel);  // playing and not paused
bool isChannelPaused(int channel);
bool isChannelActive(int channel);  // playing or paused
// The lowest free channel numbered `start` or above; start 0 = above the reserved ones. 0 when none is free.
int findFreeChannel(int start = 0);
int freeChannels();
// Channels 1..count are left out of automatic channel choice; they are still played by number.
int reserveChannels(int count);
int reservedChannels();

// What a channel is doing, for the game and for tests.
struct ChannelInfo {
    bool active = false;
    bool paused = false;
    SoundHandle sound;
    std::string path;
    float volume = 1;  // the channel volume (moving while a fade runs)
    float gain = 0;    // what is heard: master × volume × the sound's fade-in/out; 0 when idle
    float pitch = 1;
    int loops = 0;  // as played
};
ChannelInfo channelInfo(int channel);

struct SoundInfo {
    std::string path;
    bool streamed = false;
    bool placeholder = false;  // the file was missing or damaged
    double durationMs = 0;
};
SoundInfo soundInfo(SoundHandle sound);
// Handles loaded and not disposed, and decoded sounds alive (held by a handle, a channel or the engine's
// placeholder); tests check that a scene left gives its own back.
std::size_t loadedSounds();
std::size_t liveSoundData();

// Headless: the peak absolute sample of everything mixed during the last audio step (0 on a sound card).
float lastFramePeak();

}  // namespace engine::audio
