#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Process.h"

namespace qev::testing {

// The tools write to the working directory, so each test gets a fresh one of its own.
class InFreshDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::string read(const std::string& name) const { return readFile(directory_.file(name)); }
    bool exists(const std::string& name) const { return std::filesystem::exists(directory_.file(name)); }

    TempDirectory directory_;

private:
    std::filesystem::path previous_;
};

}  // namespace qev::testing
