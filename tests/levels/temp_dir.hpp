// A temporary folder of its own for each test, removed afterwards.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Makes a uniquely named folder on construction and deletes it with its contents on destruction,
// so an instance must outlive the use of paths from write().
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart, and the counter keeps instances
        // within one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("qv_levels_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        auto p = path_ / name;
        // The temporary stream closes at the end of this statement, before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    std::filesystem::path path_;
};
