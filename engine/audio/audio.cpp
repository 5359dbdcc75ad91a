// The public audio calls: one mixer for the process, opened on first use and stepped by the frame.
#include "engine/audio/audio.hpp"

#include <cstdlib>
#include <memory>

#include "engine/audio/mixer.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/core/log.hpp"

namespace engine::audio {

namespace {

// Null before the first use, after shutdown and when no device could be opened, so each call below
// checks it.
std::unique_ptr<Mixer> g_mixer;
// 0 means the frame has not been joined, which is what shutdown tests.
FrameHooks::Id g_hook = 0;
bool g_unavailable = false;  // no device at all: every call is a quiet no-op until the next init

// Falls from the card to the loopback device and gives null only when both fail. In Auto mode the
// mere presence of QUORVEX_TEST skips the card, even if its value is empty.
std::unique_ptr<AlDevice> openDevice(const InitDef& def) {
    std::string error;
    bool wantCard = def.mode == Mode::Device || (def.mode == Mode::Auto && !std::getenv("QUORVEX_TEST"));
    if (wantCard) {
        if (auto dev = AlDevice::openDefault(error)) return dev;
        // With no sound card the loopback device still keeps time, so the game behaves the same.
        log::warn("audio: " + error + "; it runs without output");
    }
    // A rate of zero or less becomes 44100. The card is opened without this setting and keeps its
    // own rate.
    auto dev = AlDevice::openLoopback(def.sampleRate > 0 ? def.sampleRate : 44100, error);
    if (!dev) log::warn("audio: " + error + "; it is off");
    return dev;
}

// Opens audio with the defaults on first need, and can still return null. After a failed opening
// g_unavailable stops further tries, so a game without audio does not reopen devices and log a
// warning on every call.
Mixer* mixer() {
    if (!g_mixer && !g_unavailable) init();
    return g_mixer.get();
}

}  // namespace

void init(const InitDef& def) {
    // Also clears g_unavailable, so an explicit init tries the devices again after a failure.
    shutdown();
    auto device = openDevice(def);
    if (!device) {
        g_unavailable = true;
        return;
    }
    g_mixer = std::make_unique<Mixer>(std::move(device), def.resourceRoot);
    // The hook reads the global instead of capturing the mixer, so it never holds a pointer to one
    // that has been replaced.
    g_hook = FrameHooks::instance().add(FramePhase::Audio, [](double ms) {
        if (g_mixer) g_mixer->frame(ms);
    });
}

void shutdown() {
    // The frame is left before the mixer is destroyed. With nothing open, all of this does
    // nothing, so repeated calls are fine.
    if (g_hook) FrameHooks::instance().remove(g_hook);
    g_hook = 0;
    g_mixer.reset();
    g_unavailable = false;
}

// Asking opens the device if need be; no device at all counts as headless.
bool isHeadless() {
    Mixer* m = mixer();
    return !m || m->headless();
}

// Lasts only as long as this mixer: the next init builds a new one from its own resourceRoot.
void setResourceRoot(const std::filesystem::path& root) {
    if (Mixer* m = mixer()) m->setResourceRoot(root);
}

SoundHandle loadSound(const std::string& path) {
    Mixer* m = mixer();
    return m ? m->load(path, false) : SoundHandle{};
}

SoundHandle loadKeptSound(const std::string& path) {
    Mixer* m = mixer();
    return m ? m->loadKept(path) : SoundHandle{};
}

SoundHandle loadStream(const std::string& path) {
    Mixer* m = mixer();
    return m ? m->load(path, true) : SoundHandle{};
}

void dispose(SoundHandle sound) {
    // Calls that act on a loaded sound or a running channel use g_mixer directly: without a mixer
    // there is nothing to act on, so they do not open a device just to find that out.
    if (g_mixer) g_mixer->dispose(sound);
}

double getDuration(SoundHandle sound) {
    return g_mixer ? g_mixer->soundInfo(sound).durationMs : 0.0;
}

int play(SoundHandle sound, const PlayDef& def) {
    // 0 is also the answer for no free channel, so callers need only one check.
    return g_mixer ? g_mixer->play(sound, def) : 0;
}

int stop(int channel) {
    return g_mixer ? g_mixer->stop(channel) : 0;
}

void pause(int channel) {
    if (g_mixer) g_mixer->pause(channel);
}

void resume(int channel) {
    if (g_mixer) g_mixer->resume(channel);
}

void rewind(int channel) {
    if (g_mixer) g_mixer->rewind(channel);
}

void rewindSound(SoundHandle sound) {
    if (g_mixer) g_mixer->rewindSound(sound);
}

void setVolume(int channel, float volume) {
    // Goes through mixer(), unlike stop or pause, because a volume set before the first sound has
    // to be kept for later plays.
    if (Mixer* m = mixer()) m->setVolume(channel, volume);
}

float getVolume(int channel) {
    Mixer* m = mixer();
    return m ? m->getVolume(channel) : 0.0f;
}

void setMasterVolume(float volume) {
    if (Mixer* m = mixer()) m->setMasterVolume(volume);
}

float masterVolume() {
    Mixer* m = mixer();
    return m ? m->masterVolume() : 0.0f;
}

void fade(int channel, double ms, float volume) {
    if (Mixer* m = mixer()) m->fade(channel, ms, volume);
}

void fadeOut(int channel, double ms) {
    if (g_mixer) g_mixer->fadeOut(channel, ms);
}

void setPitch(int channel, float pitch) {
    if (Mixer* m = mixer()) m->setPitch(channel, pitch);
}

float getPitch(int channel) {
    Mixer* m = mixer();
    return m ? m->getPitch(channel) : 0.0f;
}

bool isChannelPlaying(int channel) {
    if (!g_mixer) return false;
    ChannelInfo info = g_mixer->channelInfo(channel);
    // A paused channel is still active, so both flags are needed to tell that it is playing.
    return info.active && !info.paused;
}

bool isChannelPaused(int channel) {
    return g_mixer && g_mixer->channelInfo(channel).paused;
}

bool isChannelActive(int channel) {
    return g_mixer && g_mixer->channelInfo(channel).active;
}

int findFreeChannel(int start) {
    Mixer* m = mixer();
    // A mixer is opened for this, since channels are free before anything has played; 0 then means
    // none is free or there is no device.
    return m ? m->findFreeChannel(start) : 0;
}

int freeChannels() {
    Mixer* m = mixer();
    return m ? m->freeChannels() : 0;
}

int reserveChannels(int count) {
    Mixer* m = mixer();
    return m ? m->reserveChannels(count) : 0;
}

int reservedChannels() {
    Mixer* m = mixer();
    return m ? m->reservedChannels() : 0;
}

ChannelInfo channelInfo(int channel) {
    Mixer* m = mixer();
    return m ? m->channelInfo(channel) : ChannelInfo{};
}

SoundInfo soundInfo(SoundHandle sound) {
    return g_mixer ? g_mixer->soundInfo(sound) : SoundInfo{};
}

float lastFramePeak() {
    return g_mixer ? g_mixer->lastFramePeak() : 0.0f;
}

std::size_t loadedSounds() {
    return g_mixer ? g_mixer->loadedCount() : 0;
}

std::size_t liveSoundData() {
    // Counts the live objects themselves, not the mixer's list, so it still answers after shutdown
    // and shows data that something else holds.
    return LiveCount<SoundData>::live();
}

}  // namespace engine::audio
