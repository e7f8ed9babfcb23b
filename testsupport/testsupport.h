// Helpers for the test programs: a temporary DOS drive backed by a fresh host
// directory, host files as bytes, running a piece of a test in a forked process (a second
// workstation), and running a program with its output captured.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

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

// A host file's bytes (empty when it cannot be read), and writing them (truncating).
std::vector<uint8_t> hostBytes(const std::string& hostPath);
std::string hostText(const std::string& hostPath);
void putHostBytes(const std::string& hostPath, std::span<const uint8_t> bytes);

// What a program run by runProgram did: its exit status (-1 when it did not exit, for
// instance killed by a signal) and what it wrote to standard output and standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
enum class ErrorOutput { Separate, JoinedToOutput };

// Runs `program` with `arguments` in `directory` (empty: the test's own) with no
// CORVANE_HOME or CORVANE_HOST in its environment, and waits for it. With JoinedToOutput
// its standard error goes into `out` too, in the order written.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory = {}, ErrorOutput errors = ErrorOutput::Separate);

}  // namespace testsupport
