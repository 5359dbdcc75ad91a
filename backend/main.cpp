// The quorvex-backend executable: reads its settings and serves until it is told to stop.
#include <csignal>
#include <iostream>

#include "backend/server.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto settings = backend::parseSettings(args, backend::processEnvironment(), error, help);
    if (help) {
        std::cout << backend::settingsHelp();
        return 0;
    }
    if (!settings) {
        std::cerr << "quorvex-backend: " << error << "\n" << backend::settingsHelp();
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server's threads start, so only the wait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    backend::Server server(*settings);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "quorvex-backend: " << e.what() << "\n";
        return 1;
    }
    std::cout << "quorvex-backend listening on " << server.baseUrl() << " (data in "
              << settings->dataDir.string() << ")" << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
