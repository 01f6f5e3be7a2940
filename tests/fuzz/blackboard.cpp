// Loads arbitrary bytes as a blackboard: the text parser over the input, and the same bytes as a
// curve data file, then reads back a few names. A parse error may throw parser::ParseExpcetion;
// anything else (crash, sanitizer report, another exception) is a bug.
//
// Input layout: the bytes up to the first 0xFF are the text, the rest is the data file (all of it
// when there is no 0xFF), so the fuzzer can grow both halves independently.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "parser/input_buffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* split = std::find(bytes, bytes + size, '\xff');
  const std::string_view text(bytes, size_t(split - bytes));
  const std::vector<char> dataFile(split == bytes + size ? bytes : split + 1, bytes + size);

  kelv::Blackboard bb;
  try {
    bb.LoadFromMemory(text, &dataFile);
  } catch (const kelv::parser::ParseExpcetion&) {
  }
  bb.ReadDataFile(std::span<const char>(dataFile.data(), dataFile.size()));
  for (float t : {-1.0f, 0.0f, 0.3f, 1e9f}) {
    if (bb.FindTrack<float>("Beat-Lo")) bb.GetFloat("Beat-Lo", t);
    if (auto* track = bb.FindTrack<kelv::vec2>("a")) track->Evaluate(t);
    if (auto* track = bb.FindTrack<kelv::vec3>("a")) track->Evaluate(t);
    if (bb.FindExpression("a.e")) bb.GetExpr("a.e", t);
  }
  bb.GeneratedHeader();
  return 0;
}
