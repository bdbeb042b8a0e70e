#pragma once
// A fresh, empty folder for the running test case under the system's temporary folder, named after the
// given prefix, the process and the test, so parallel test processes never share one. The caller removes it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vantry::testing {

inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  const auto path =
      std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(path);
  return path;
}

}  // namespace vantry::testing
