// The quorvex executable: a window-less run reaches the sign-in scene, logs to its data folder, and
// refuses a command line it does not know; a kill ends it cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

class ShellExecutable : public ::testing::Test {
  protected:
    int run(const std::string& args) {
        const std::string command =
            std::string(QUORVEX_EXE) + " " + args + " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::TempDir scratch{"qv-exe"};
    std::filesystem::path dir = scratch.path();
};

TEST_F(ShellExecutable, HeadlessRunReachesLoginAndLogsToTheDataFolder) {
    const std::string d = dir.string();
    // Port 9 on loopback refuses: the game goes on offline.
    ASSERT_EQ(run("--headless --frames 70 --data-dir " + d + " --screenshot " + d +
                  "/shot.png --backend "
                  "http://127.0.0.1:9 --log-level info"),
              0)
        << read(dir / "out.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "0-levelTimes.db3"));
    EXPECT_GT(std::filesystem::file_size(dir / "shot.png"), 0u);
    EXPECT_NE(read(dir / "quorvex.log").find("start-up: to the sign-in scene"), std::string::npos);
    EXPECT_NE(read(dir / "out.txt").find("start-up: to the sign-in scene"), std::string::npos)
        << "and on stderr";
}

TEST_F(ShellExecutable, DemoStillRunsAndUnknownOptionsAreRefused) {
    EXPECT_EQ(run("--demo --headless --frames 5 --data-dir " + dir.string()), 0) << read(dir / "out.txt");
    EXPECT_EQ(run("--no-such-option"), 2);
    EXPECT_NE(read(dir / "out.txt").find("usage: quorvex"), std::string::npos);
    EXPECT_EQ(run("--log-level loud --headless"), 2);
    ASSERT_EQ(run("--headless --frames 70 --data-dir " + dir.string() +
                  " --backend http://127.0.0.1:9 --log-level error"),
              0);
    EXPECT_EQ(read(dir / "out.txt").find("start-up:"), std::string::npos) << "below the chosen level";
}

// With the wall clock fixed, the random draws (level 4's letter tile among them) and the time of day repeat,
// so a headless run, as the screenshots are made, gives the same picture each time.
TEST_F(ShellExecutable, AFixedWallClockRepeatsAHeadlessRunByteForByte) {
    const std::string d = dir.string();
    for (const char* shot : {"a.png", "b.png"})
        ASSERT_EQ(run("--headless --frames 300 --race 4 --os-time 1780315200 --backend http://127.0.0.1:9 "
                      "--log-level error --data-dir " +
                      d + "/" + shot + ".d --screenshot " + d + "/" + shot),
                  0)
            << read(dir / "out.txt");
    EXPECT_EQ(read(dir / "a.png"), read(dir / "b.png"));
    EXPECT_EQ(run("--headless --os-time soon"), 2);
    EXPECT_NE(read(dir / "out.txt").find("--os-time soon: give seconds since 1970"), std::string::npos);
}

// A kill asks the game to end: it leaves through the window-close path, exits 0 and its saves open.
TEST_F(ShellExecutable, TermEndsAHeadlessRunCleanly) {
    const std::string d = dir.string(), out = (dir / "term.txt").string();
    std::vector<std::string> args = {
        QUORVEX_EXE, "--headless", "--frames",           "100000000",   "--data-dir",
        d,           "--backend",  "http://127.0.0.1:9", "--log-level", "info"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QUORVEX_EXE, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    // Until start-up has run and the game is in its frames.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read(dir / "quorvex.log").find("start-up: to the sign-in scene") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << "\n"
                                   << read(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << read(out);
    EXPECT_NE(read(dir / "quorvex.log").find("ending on signal 15"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "0-levelTimes.db3"));
}

}  // namespace
