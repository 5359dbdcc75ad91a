// The quorvex executable: a window-less run reaches the sign-in scene, logs to its data folder, and
// refuses a command line it does not know.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace {

class ShellExecutable : public ::testing::Test {
protected:
    int run(const std::string& args) {
        const std::string command = std::string(QUORVEX_EXE) + " " + args + " > " + (dir / "out.txt").string() + " 2>&1";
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
    ASSERT_EQ(run("--headless --frames 70 --data-dir " + d + " --screenshot " + d + "/shot.png --backend "
                  "http://127.0.0.1:9 --log-level info"),
              0)
        << read(dir / "out.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "documents" / "0-levelTimes.db3"));
    EXPECT_GT(std::filesystem::file_size(dir / "shot.png"), 0u);
    EXPECT_NE(read(dir / "quorvex.log").find("start-up: to the sign-in scene"), std::string::npos);
    EXPECT_NE(read(dir / "out.txt").find("start-up: to the sign-in scene"), std::string::npos) << "and on stderr";
}

TEST_F(ShellExecutable, DemoStillRunsAndUnknownOptionsAreRefused) {
    EXPECT_EQ(run("--demo --headless --frames 5 --data-dir " + dir.string()), 0) << read(dir / "out.txt");
    EXPECT_EQ(run("--no-such-option"), 2);
    EXPECT_NE(read(dir / "out.txt").find("usage: quorvex"), std::string::npos);
    EXPECT_EQ(run("--log-level loud --headless"), 2);
    ASSERT_EQ(run("--headless --frames 70 --data-dir " + dir.string() + " --backend http://127.0.0.1:9 --log-level error"), 0);
    EXPECT_EQ(read(dir / "out.txt").find("start-up:"), std::string::npos) << "below the chosen level";
}

}  // namespace
