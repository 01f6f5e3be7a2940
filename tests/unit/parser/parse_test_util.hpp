#pragma once
// Helpers shared by the parser tests.

#include <gtest/gtest.h>

#include <string>

#include "parser/input_buffer.hpp"

namespace kelv::parser {

// Runs read and returns the message of the ParseExpcetion it throws, or "(no throw)". Any other
// exception type escapes and fails the test.
template <typename Read>
std::string ThrownMessage(Read&& read) {
  try {
    read();
  } catch (const ParseExpcetion& e) {
    return e.what();
  }
  return "(no throw)";
}

}  // namespace kelv::parser
