/*
 * Captures stderr to check the exact log text, with and without the file-and-line prefix.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/log.hpp"
#include "platform/system/debugger.hpp"

namespace kelv {
namespace {

TEST(Log, DebugOutputPrefixesFileAndLineUnlessNoPrefix) {
  DebugOutputSink sink;
  testing::internal::CaptureStderr();
  // LOG_WARN must stay directly below, because + 1 predicts its line.
  const int line = __LINE__ + 1;
  LOG_WARN << "with prefix";
  LOG_ERROR_NP << "bare";
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, std::string(__FILE__) + "(" + std::to_string(line) + "): with prefix\nbare\n");
}

}  // namespace
}  // namespace kelv
