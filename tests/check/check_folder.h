// A game folder of its own for each test of the tool: the manifest and files it writes, and the
// tool run on that folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "check/tool.h"
#include "tests/support/check_samples.h"
#include "tests/support/temp_folder.h"

namespace tollvane::check {

class CheckFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path folder = testing::processTempFolder("tollvane-check-tool") /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();

  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "installer");
  }
  void TearDown() override { std::filesystem::remove_all(folder.parent_path()); }

  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    samples::writeBytes(folder / relative, bytes);
  }
  void writeManifest(std::string_view bytes) const { write("installer/launch.txt", bytes); }
  void writeProgram(const std::filesystem::path& relative) const { write(relative, samples::peImage(0x8664, 0x0022)); }
  // The tool on its arguments and then this folder.
  ToolRun run(std::vector<std::string> arguments) const {
    arguments.push_back(samples::utf8(folder));
    return runCheckTool(arguments);
  }
};

}  // namespace tollvane::check
