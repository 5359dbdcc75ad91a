#include "workers.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rivals {

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<WorkResult> inWorkers(std::size_t count, int jobs, const std::function<WorkResult(std::size_t)>& fn) {
    std::vector<WorkResult> out(count);
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quorvex_rivals." + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    std::fflush(nullptr);
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs && static_cast<std::size_t>(w) < count; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (std::size_t i = static_cast<std::size_t>(w); i < count; i += static_cast<std::size_t>(jobs)) {
                const WorkResult r = fn(i);
                std::ofstream((dir / (std::to_string(i) + (r.ok ? ".ok" : ".fail"))), std::ios::binary) << r.text;
            }
            std::fflush(nullptr);
            _exit(0);
        }
        if (pid < 0) break;  // the items of the workers not started are reported missing
        workers.push_back(pid);
    }
    for (pid_t pid : workers) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    for (std::size_t i = 0; i < count; ++i)
        for (bool ok : {true, false}) {
            const std::filesystem::path p = dir / (std::to_string(i) + (ok ? ".ok" : ".fail"));
            if (std::filesystem::exists(p)) out[i] = {true, ok, readFile(p)};
        }
    std::filesystem::remove_all(dir, ec);
    return out;
}

}  // namespace rivals
