// The quorvex-backend executable as the run command starts it, its settings, and a scan of its data
// folder and log for secrets in the clear.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include "backend/settings.hpp"
#include "tests/backend/fixture.hpp"

// Runs the built server as a child process and, apart from that, checks how settings are read.
// Process starts the executable, learns its port from the first line on stdout and ends it with
// SIGTERM; call() then sends requests to that port with the default keys. The first test takes an
// account through sign-up, login, password change and reset request, stops the child, and only
// then searches its log and data files. The Settings tests start no process: parse() hands
// arguments and a map in place of the real environment straight to parseSettings.
extern char** environ;

namespace backendtest {
namespace {

// Starts the executable on a free port with stdout on a pipe (for the port) and stderr in a log file.
class Process {
  public:
    // Returns only after the child has printed a full line or closed its stdout, so a caller can
    // send requests at once if port is above 0. Port 0 on the command line lets the system pick a
    // free one, which keeps parallel runs from colliding.
    Process(const std::filesystem::path& dataDir, const std::filesystem::path& log) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> args = {
            QUORVEX_BACKEND_EXE, "--port",        "0",  "--bind", "127.0.0.1", "--data-dir",
            dataDir.string(),    "--pwhash-cost", "min"};
        // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
        // posix_spawn finds the end of the list by the null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, QUORVEX_BACKEND_EXE, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("spawn failed");
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. Otherwise a child that exits without
        // printing a newline would leave the read below waiting forever, as the pipe would never
        // report its end.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        // Nothing reads the child's stdout from here on, so a later write there would fail with a
        // broken pipe. The log is not affected, as it goes to stderr.
        close(out[0]);
        banner = line;
        auto colon = line.rfind(':', line.find(" (data"));
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }
    ~Process() { stop(); }
    // Can be called more than once: the first call waits for the child and keeps its status, and
    // later ones, such as the destructor's, return that status. The check on pid_ matters because
    // kill with -1 would signal every process the user may signal, and with 0 the whole process
    // group.
    int stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }

    std::string banner;
    int port = 0;

  private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// Requests as the game sends them, with the executable's default keys: the application id is the
// host address and the key the built-in default.
Answer call(int port, const std::string& method, const std::string& path, const Json& body,
            const std::string& token = "") {
    httplib::Client http("127.0.0.1", port);
    backend::Settings defaults;
    httplib::Headers h = {{"X-Nubix-APP-ID", "127.0.0.1:" + std::to_string(port)},
                          {"X-Nubix-API-KEY", defaults.apiKey}};
    if (!token.empty()) h.emplace("X-Nubix-Session-Token", token);
    // A method other than GET or PUT is sent as POST, and the body is dropped for GET.
    auto r = method == "GET"   ? http.Get(path.c_str(), h)
             : method == "PUT" ? http.Put(path.c_str(), h, body.dump(), "application/json")
                               : http.Post(path.c_str(), h, body.dump(), "application/json");
    return answerOf(r);
}

TEST(Executable, ServesWithTheRunCommandsFlagsAndKeepsNoSecretInTheClear) {
    auto dir = makeTempDir();
    {
        Process backendProcess(dir / "data", dir / "backend.log");
        ASSERT_GT(backendProcess.port, 0) << backendProcess.banner;
        int port = backendProcess.port;

        const std::string password = "Pl4in-Secret+Pass", newPassword = "An0ther-Secret/Pass";
        ASSERT_TRUE(call(port, "POST", "/1/users",
                         {{"email", "scan@example.com"},
                          {"name", "Scan"},
                          {"password", backend::base64Encode(password)}})
                        .ok());
        Answer in = call(port, "POST", "/1/login",
                         {{"email", "scan@example.com"}, {"password", backend::base64Encode(password)}});
        ASSERT_TRUE(in.ok()) << in.body;
        std::string token = in.result()["sessionToken"];
        ASSERT_TRUE(call(port, "GET", "/1/users/me", {}, token).ok());
        ASSERT_TRUE(
            call(port, "PUT", "/1/users/me", {{"password", backend::base64Encode(newPassword)}}, token).ok());
        ASSERT_TRUE(call(port, "GET", "/1/requestPasswordReset?email=scan@example.com", {}).ok());
        ASSERT_TRUE(call(port, "GET", "/1/objects/connectionTest/connTest0001", {}).ok());
        // The old update path with the token in the address is refused, and the token not logged.
        EXPECT_EQ(call(port, "PUT", "/1/users/" + token, {{"rank", 1}}, token).code(), 119);
        // The child has to be gone before the scan, so that its log and data files are no longer
        // changing while they are read.
        EXPECT_EQ(WEXITSTATUS(backendProcess.stop()), 0);

        // Clients send passwords in base64, so a logged request body would show that form and not
        // the plain one; both are searched for.
        std::vector<std::string> secrets = {password, newPassword, backend::base64Encode(password),
                                            backend::base64Encode(newPassword), token};
        std::vector<std::filesystem::path> scanned = {dir / "backend.log"};
        for (auto& e : std::filesystem::recursive_directory_iterator(dir / "data"))
            if (e.is_regular_file()) scanned.push_back(e.path());
        // The log counts as one, so the data folder must hold at least two files. This keeps the
        // scan from passing on an empty folder.
        EXPECT_GE(scanned.size(), 3u);
        for (const auto& file : scanned) {
            std::string bytes = readFile(file);
            for (const auto& secret : secrets)
                EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " found in " << file;
        }
        // Shows that requests really are logged, without which the search of the log would prove
        // nothing.
        EXPECT_NE(readFile(dir / "backend.log").find("POST /1/login 200"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

using Env = std::map<std::string, std::string>;

// Looks names up in the given map only, so variables set on the test machine cannot change a
// result. A name not in the map counts as unset, and error is overwritten on each call, with
// success too.
std::optional<backend::Settings> parse(std::vector<std::string> args, Env env, std::string* error = nullptr) {
    std::string err;
    bool help = false;
    auto s = backend::parseSettings(
        args,
        [&env](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        err, help);
    if (error) *error = err;
    return s;
}

TEST(Settings, TheRefusedAccountDefaultIsOneForTheHelpTheServerAndTheGame) {
    const std::string id = backend::Settings{}.refusedUserId;
    EXPECT_NE(backend::settingsHelp().find("default " + id), std::string::npos) << backend::settingsHelp();
    std::ifstream in(std::filesystem::path(QUORVEX_RESOURCE_DIR) / "app/state/settings.json");
    // With exceptions turned off, a missing or broken file gives a discarded value, so the next
    // line fails the test instead of a throw ending it.
    auto game = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(game.is_object());
    EXPECT_EQ(game.value("blockedUserId", ""), id);
}

TEST(Settings, FlagsWinOverEnvironmentOverDefaults) {
    // The port is set both ways and the flag's 9001 must beat 7000, just as flagkey beats envkey.
    // The refused id comes from the environment alone, and bind from neither, so it shows the
    // default. The key is given in the joined --name=value form, the others as two arguments.
    auto s = parse({"--port", "9001", "--data-dir", "/tmp/x", "--api-key=flagkey"},
                   {{"QUORVEX_API_KEY", "envkey"},
                    {"QUORVEX_REFUSED_USER_ID", "Blocked001"},
                    {"QUORVEX_BACKEND_PORT", "7000"},
                    {"QUORVEX_PWHASH_COST", "min"}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->port, 9001);
    EXPECT_EQ(s->apiKey, "flagkey");
    EXPECT_EQ(s->refusedUserId, "Blocked001");
    EXPECT_EQ(s->bind, "127.0.0.1");
    EXPECT_EQ(s->passwordCost.opsLimit, backend::passwordCostNamed("min")->opsLimit);
    EXPECT_EQ(s->effectiveAppId(9001), "127.0.0.1:9001");
    EXPECT_EQ(s->effectivePublicUrl(9001), "http://127.0.0.1:9001");
    EXPECT_EQ(s->connectionTestId, "connTest0001");

    auto fromEnv = parse({}, {{"QUORVEX_BACKEND_DATA", "/tmp/y"}, {"QUORVEX_BODY_LIMIT", "65536"}});
    ASSERT_TRUE(fromEnv);
    EXPECT_EQ(fromEnv->dataDir, "/tmp/y");
    EXPECT_EQ(fromEnv->bodyLimit, 65536u);
}

TEST(Settings, BadFlagsAreReported) {
    std::string error;
    // 70000 is above 65535, the highest port number. The data folder is given here so that its
    // absence cannot be the reason for the refusal; the last case leaves it out on purpose.
    EXPECT_FALSE(parse({"--port", "70000", "--data-dir", "d"}, {}, &error));
    EXPECT_NE(error.find("port"), std::string::npos);
    EXPECT_FALSE(parse({"--pwhash-cost", "cheap", "--data-dir", "d"}, {}, &error));
    EXPECT_FALSE(parse({"--nonsense", "1", "--data-dir", "d"}, {}, &error));
    EXPECT_FALSE(parse({"--port"}, {}, &error));
    EXPECT_FALSE(parse({"--port", "1"}, {}, &error));
    EXPECT_NE(error.find("data folder"), std::string::npos);
}

}  // namespace
}  // namespace backendtest
