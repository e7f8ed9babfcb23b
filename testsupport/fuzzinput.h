// The input of a fuzz target read as a stream of choices: each next() takes one byte, and
// past the end every choice is 0, so any input is a complete, finite run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

}  // namespace testsupport
