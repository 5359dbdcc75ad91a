#include "workers.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

namespace rivals {

namespace {

// Shared between processes, so it must not hide a lock in this process's memory.
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

struct Shared {
    std::atomic<std::size_t> next{0};  // the next item to take
    std::atomic<int> busy{0};          // workers still on an item
};

// Worker w's items are done: counted once, by the worker or, if it crashed on one, by the parent.
void finishItems(Shared* shared, std::atomic<int>* finished, std::size_t w) {
    if (finished[w].exchange(1) == 0) shared->busy.fetch_sub(1);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<WorkResult> inWorkers(std::size_t count, int jobs,
                                  const std::function<WorkResult(std::size_t)>& fn,
                                  const std::function<bool(bool itemsLeft)>& spare) {
    std::vector<WorkResult> out(count);
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvex_rivals." + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    // The next item to take, shared by the workers: each takes one when it is free, so a worker that drew
    // long races does not hold up the end while the others sit idle.
    // With spare work to hand out, every worker asked for starts, also beyond the items' count.
    const std::size_t planned =
        count == 0
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 0)), spare ? SIZE_MAX : count);
    const std::size_t bytes = sizeof(Shared) + planned * sizeof(std::atomic<int>);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return out;  // every item reported missing
    auto* shared = new (memory) Shared;
    auto* finished = reinterpret_cast<std::atomic<int>*>(static_cast<char*>(memory) + sizeof(Shared));
    for (std::size_t w = 0; w < planned; ++w) new (&finished[w]) std::atomic<int>(0);
    shared->busy = static_cast<int>(planned);
    std::fflush(nullptr);
    std::vector<pid_t> workers;
    for (std::size_t w = 0; w < planned; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (;;) {
                if (spare)
                    while (shared->next.load() < count && spare(true)) {
                    }
                const std::size_t i = shared->next.fetch_add(1);
                if (i >= count) break;
                const WorkResult r = fn(i);
                std::ofstream((dir / (std::to_string(i) + (r.ok ? ".ok" : ".fail"))), std::ios::binary)
                    << r.text;
            }
            std::fflush(nullptr);
            finishItems(shared, finished, w);
            if (spare)
                while (shared->busy.load() > 0)
                    if (!spare(false)) usleep(20000);
            std::fflush(nullptr);
            _exit(0);
        }
        if (pid < 0) {  // the workers started take every item; none started: every item is missing
            for (std::size_t u = w; u < planned; ++u) finishItems(shared, finished, u);
            break;
        }
        workers.push_back(pid);
    }
    // Once every item is done, a worker still busy with spare work is stopped: nothing waits for it.
    std::vector<bool> reaped(workers.size(), false);
    for (std::size_t left = workers.size(); left > 0;) {
        bool any = false;
        for (std::size_t w = 0; w < workers.size(); ++w) {
            int status = 0;
            if (reaped[w] || waitpid(workers[w], &status, WNOHANG) != workers[w]) continue;
            reaped[w] = true, --left, any = true;
            finishItems(shared, finished, w);  // a crash on an item: the others stop waiting for it
        }
        if (left == 0) break;
        if (spare && shared->busy.load() <= 0) {
            for (std::size_t w = 0; w < workers.size(); ++w)
                if (!reaped[w]) kill(workers[w], SIGKILL);
            for (std::size_t w = 0; w < workers.size(); ++w) {
                int status = 0;
                if (!reaped[w]) waitpid(workers[w], &status, 0);
            }
            break;
        }
        if (!any) usleep(20000);
    }
    for (std::size_t i = 0; i < count; ++i)
        for (bool ok : {true, false}) {
            const std::filesystem::path p = dir / (std::to_string(i) + (ok ? ".ok" : ".fail"));
            if (std::filesystem::exists(p)) out[i] = {true, ok, readFile(p)};
        }
    std::filesystem::remove_all(dir, ec);
    shared->~Shared();
    munmap(memory, bytes);
    return out;
}

}  // namespace rivals
