// Temporary folders for the io tests.
#include "tests/engine_io/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace iotest {

// Creates a uniquely named folder under the system's temporary directory and removes it with its
// contents on destruction.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-io-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so path_ is taken afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace iotest
