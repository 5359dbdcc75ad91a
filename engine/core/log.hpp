// Engine log: one line per message on stderr, with a sink that tests can replace to count warnings.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

void info(std::string_view message);
void warn(std::string_view message);
void error(std::string_view message);

// Replaces the sink (nullptr restores stderr); returns the previous one so a test can put it back.
Sink setSink(Sink sink);

}  // namespace engine::log
