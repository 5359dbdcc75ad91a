#include "workers.hpp"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

namespace rivals {

namespace {

// Shared between processes, so it must not hide a lock in this process's memory.
static_assert(std::atomic<std::size_t>::is_always_lock_free);

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<WorkResult> inWorkers(std::size_t count, int jobs,
                                  const std::function<WorkResult(std::size_t)>& fn) {
    std::vector<WorkResult> out(count);
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvex_rivals." + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    // The next item to take, shared by the workers: each takes one when it is free, so a worker that drew
    // long races does not hold up the end while the others sit idle.
    void* shared = mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return out;  // every item reported missing
    auto* next = new (shared) std::atomic<std::size_t>(0);
    std::fflush(nullptr);
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs && static_cast<std::size_t>(w) < count; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (std::size_t i = next->fetch_add(1); i < count; i = next->fetch_add(1)) {
                const WorkResult r = fn(i);
                std::ofstream((dir / (std::to_string(i) + (r.ok ? ".ok" : ".fail"))), std::ios::binary)
                    << r.text;
            }
            std::fflush(nullptr);
            _exit(0);
        }
        if (pid < 0) break;  // the workers started take every item; none started: every item is missing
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
    munmap(shared, sizeof(std::atomic<std::size_t>));
    return out;
}

}  // namespace rivals
