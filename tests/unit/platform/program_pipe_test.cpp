// The pipe into a program such as ffmpeg: the bytes arrive whole, a program that cannot start is
// said so before anything is sent, and a program that fails is a failure, not a crash.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "platform/system/program_pipe.hpp"

namespace kelv::platform {
namespace {

TEST(ProgramPipe, TheProgramReadsEveryByteWritten) {
  const std::string path = (test::TestFolder() / "copied").string();
  std::vector<uint8_t> bytes(3 * 1024 * 1024 + 7);  // larger than a pipe's buffer
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 4096);
  ProgramPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Start({"cp", "/dev/stdin", path}, error)) << error;
  EXPECT_TRUE(pipe.Write(bytes.data(), bytes.size() / 2));
  EXPECT_TRUE(pipe.Write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2));
  EXPECT_EQ(pipe.Close(), 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> copied{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(copied == bytes);
}

TEST(ProgramPipe, AProgramThatIsNotInstalledDoesNotStart) {
  ProgramPipe pipe;
  std::string error;
  EXPECT_FALSE(pipe.Start({"orvane-no-such-program", "-y"}, error));
  EXPECT_NE(error.find("orvane-no-such-program"), std::string::npos) << error;
  const char byte = 0;
  EXPECT_FALSE(pipe.Write(&byte, 1));
  EXPECT_EQ(pipe.Close(), -1);
}

TEST(ProgramPipe, AProgramThatStopsReadingFailsTheWriteAndGivesItsStatus) {
  ProgramPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Start({"sh", "-c", "exec 0<&-; exit 3"}, error)) << error;
  // Far more than the pipe holds: the writes must fail once the program has gone, and the process
  // must not be ended by SIGPIPE.
  const std::vector<uint8_t> chunk(1024 * 1024);
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i) failed = !pipe.Write(chunk.data(), chunk.size());
  EXPECT_TRUE(failed);
  EXPECT_EQ(pipe.Close(), 3);
  EXPECT_EQ(pipe.Close(), 3) << "a second Close gives the same status";
}

}  // namespace
}  // namespace kelv::platform
