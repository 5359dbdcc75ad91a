// Temporary folders for the io tests: the shared test folder.
#pragma once

#include "tests/support/temp_dir.hpp"

namespace iotest {

using TempDir = testsupport::TempDir;

}  // namespace iotest
