// A save store over a fresh documents folder, with its alerts collected and the rows readable directly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/save/save_store.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::testing {

class SaveStoreTest : public ::testing::Test {
  protected:
    SaveStoreTest();
    ~SaveStoreTest() override;

    // A new store (and shared table) over the same folder, as after a restart.
    void restart();

    std::optional<std::string> row(const std::string& email, int id) const;
    std::map<int, std::string> rows(const std::string& email) const;
    void sql(const std::string& email, const std::string& statement) const;
    std::filesystem::path file(const std::string& email) const;

    testsupport::TempDir scratch{"qv-save"};
    std::filesystem::path dir = scratch.path();
    Settings settings;
    std::unique_ptr<Globals> g;
    std::unique_ptr<SaveStore> store;
    std::vector<SaveAlert> alerts;
};

}  // namespace qv::testing
