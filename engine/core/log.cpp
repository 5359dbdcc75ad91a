// Engine log to stderr, or to the sink a test installed.
#include "engine/core/log.hpp"

#include <cstdio>
#include <mutex>

namespace engine::log {
namespace {

// Sends messages of every level through write(), to the installed sink or else to stderr with a
// prefix. The mutex guards only the stored sink; both are local statics, so logging works even
// during static initialisation.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& sink() {
    static Sink s;
    return s;
}

void write(Level level, std::string_view message) {
    Sink current;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        // Calling a copy outside the lock lets a sink log or call setSink() itself without
        // deadlock.
        current = sink();
    }
    if (current) {
        current(level, message);
        return;
    }
    const char* prefix = level == Level::Info ? "" : level == Level::Warning ? "warning: " : "error: ";
    // A string_view need not end in a null, so the length is passed.
    std::fprintf(stderr, "quorvex: %s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
}

}  // namespace

void info(std::string_view message) {
    write(Level::Info, message);
}
void warn(std::string_view message) {
    write(Level::Warning, message);
}
void error(std::string_view message) {
    write(Level::Error, message);
}

Sink setSink(Sink s) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

}  // namespace engine::log
