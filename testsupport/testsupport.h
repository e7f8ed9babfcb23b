// Helpers for the test programs: a temporary DOS drive backed by a fresh host
// directory, and running a piece of a test in a forked process (a second workstation).
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// Where a temporary drive's host directory is made: under TMPDIR (else /tmp), or in
// RAM (/dev/shm when it exists) for fuzz targets, which rewrite their files on every input.
enum class DriveBacking { Temporary, Memory };

class TempDrive {
 public:
  explicit TempDrive(char letter = 'T', DriveBacking backing = DriveBacking::Temporary);
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  char letter() const { return letter_; }
  const std::string& root() const { return root_; }     // host directory
  std::string path(const std::string& name) const;      // "T:\NAME"
  std::string hostPath(const std::string& name) const;  // root + "/" + name

 private:
  char letter_;
  std::string root_;
};

// Runs `body` in a forked child and waits for it. Returns 0 when body returned true,
// 1 when it returned false, other values when the child died.
int runInChild(const std::function<bool()>& body);

// Starts `body` in a forked child without waiting; returns its pid (wait with waitChild).
int startChild(const std::function<bool()>& body);
int waitChild(int pid);

}  // namespace testsupport
