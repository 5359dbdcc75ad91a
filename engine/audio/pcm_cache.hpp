// Whole sounds decoded once per process: every race decodes the same effects, and a tool that records
// hundreds of races in turn, each in a fresh engine, spent a tenth of its time decoding them again.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/ogg_decoder.hpp"

namespace engine::audio {

// The decoded samples of `path`, from the cache while the file's size and modification time are what they
// were; nullptr with `error` filled when nothing could be decoded (a failure is not kept). The cache keeps
// the most recently used sounds within `kPcmCacheBytes`.
std::shared_ptr<const Pcm> decodeWholeCached(const std::filesystem::path& path, std::string& error);

inline constexpr std::size_t kPcmCacheBytes = 64u << 20;

}  // namespace engine::audio
