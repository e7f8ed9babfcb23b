// Shared fixture of the DOS layer tests: a temporary drive T with a fresh context, and
// helpers to build host trees and to turn results into comparable values.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dosapi/dos.h"
#include "platform/dos/dosint.h"
#include "testsupport/testsupport.h"

namespace dostest {

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    dos::setCurrentContext(nullptr);
    dos::currentContext().Restore(dos::DosContextState{});
    dos::currentContext().currentDrive = 'T' - 'A';
  }
  ~DosTest() override {
    EXPECT_EQ(dos::internal::checkHandleInvariants(), "");
    dos::resetHandles();
    dos::setShareLoaded(true);
    dos::SetCallHook(nullptr);
    dos::setCriticalErrorHandler(nullptr);
    dos::setCurrentContext(nullptr);
  }

  // Creates a host file (and its directories) under the drive's root.
  void hostFile(const std::string& relative, const std::string& content = "") {
    std::filesystem::path path = drive.root() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void hostDir(const std::string& relative) {
    std::filesystem::create_directories(drive.root() + "/" + relative);
  }
  std::string hostRead(const std::string& relative) {
    return testsupport::hostText(drive.root() + "/" + relative);
  }
  bool hostExists(const std::string& relative) {
    return std::filesystem::exists(std::filesystem::symlink_status(drive.root() + "/" + relative));
  }

  testsupport::TempDrive drive{'T'};
};

inline int code(dos::DosError error) {
  return static_cast<int>(error);
}
template <typename T>
int code(const dos::Result<T>& result) {
  return static_cast<int>(result.error());
}

}  // namespace dostest
