#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ferlune {

// A folder of the running test's own, "<prefix><suite>-<test>" in the test's temporary folder, so that tests run
// in parallel by ctest never share files. Made when missing; what an earlier run left there stays.
inline std::filesystem::path testScratchDir(const std::string& prefix = "ferlune-") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / (prefix + info->test_suite_name() + "-" + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace ferlune
