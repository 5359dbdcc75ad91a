// Collects what the engine logs while alive, then puts the previous log sink back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.hpp"

namespace testsupport {

class LogCapture {
  public:
    enum class Keep { Warnings, WarningsAndErrors };

    explicit LogCapture(Keep keep = Keep::Warnings) {
        previous_ = engine::log::setSink([this, keep](engine::log::Level level, std::string_view text) {
            bool kept = level == engine::log::Level::Warning ||
                        (keep == Keep::WarningsAndErrors && level == engine::log::Level::Error);
            if (kept) lines.emplace_back(text);
        });
    }
    ~LogCapture() { engine::log::setSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many of the lines hold `part`.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;

  private:
    engine::log::Sink previous_;
};

}  // namespace testsupport
