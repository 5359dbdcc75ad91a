// The set of 32 channels and the loaded sounds behind the public audio calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/al_device.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/channel.hpp"
#include "engine/audio/stream.hpp"

namespace engine::audio {

class Mixer {
  public:
    Mixer(std::unique_ptr<AlDevice> device, std::filesystem::path resourceRoot);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    bool headless() const { return device_->loopback(); }
    void setResourceRoot(std::filesystem::path root) { root_ = std::move(root); }

    SoundHandle load(const std::string& path, bool streamed);
    SoundHandle loadKept(const std::string& path);  // a whole sound whose samples the mixer keeps alive
    void dispose(SoundHandle sound);
    SoundInfo soundInfo(SoundHandle sound) const;
    std::size_t loadedCount() const { return sounds_.size(); }

    int play(SoundHandle sound, const PlayDef& def);
    int stop(int channel);
    void pause(int channel);
    void resume(int channel);
    void rewind(int channel);
    void rewindSound(SoundHandle sound);

    void setVolume(int channel, float volume);
    float getVolume(int channel) const;
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }
    void fade(int channel, double ms, float volume);
    void fadeOut(int channel, double ms);
    void setPitch(int channel, float pitch);
    float getPitch(int channel) const;

    int findFreeChannel(int start) const;
    int freeChannels() const;
    int reserveChannels(int count);
    int reservedChannels() const { return reserved_; }
    ChannelInfo channelInfo(int channel) const;
    // Read from the last headless step's samples when asked: only tests ask, and a race mixes every frame.
    float lastFramePeak() const { return AlDevice::peakOf(lastFrame_.data(), lastFrame_.size()); }

    // The audio step of a frame: headless it mixes the frame's samples; then fades, ends and completions.
    void frame(double ms);

  private:
    struct Entry {
        std::string path;
        std::shared_ptr<SoundData> data;
        bool streamed = false;
    };

    Channel* channelAt(int channel) const;
    template <class F>
    void forChannels(int channel, F&& fn);  // channel 0 = all
    void finish(Channel& ch, bool completed);
    void advance(double ms);
    std::shared_ptr<SoundData> decodeSound(const std::filesystem::path& file, std::string& error);
    std::shared_ptr<SoundData> placeholder();

    std::unique_ptr<AlDevice> device_;
    std::unique_ptr<StreamWorker> worker_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::unordered_map<std::uint32_t, Entry> sounds_;
    std::unordered_map<std::string, std::weak_ptr<SoundData>> decoded_;  // whole sounds by file, decoded once
    std::unordered_map<std::string, std::shared_ptr<SoundData>> kept_;   // by path, until the mixer goes
    std::shared_ptr<SoundData> placeholder_;
    std::vector<std::pair<std::function<void(const CompletionEvent&)>, CompletionEvent>> pending_;
    std::filesystem::path root_;
    std::uint32_t nextId_ = 0;
    float master_ = 1.0f;
    int reserved_ = 0;
    double pendingFrames_ = 0;
    std::vector<float> lastFrame_;  // the last headless step's samples, 2 a frame
};

}  // namespace engine::audio
