/*
 * Checks the binary form of a shader container: what WriteShaderContainer produces,
 * ReadShaderContainer must restore field by field, and anything cut short, altered in its
 * structure or followed by extra bytes must be refused. The tests share one sample container; the
 * malformed cases overwrite single 32-bit fields of its encoding at computed positions, so those
 * positions depend on the sample's exact contents.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "shader_format/shader_container.hpp"

namespace kelv::gpu {
namespace {

// Both semantic names are 8 characters long and there are four bindings; the field positions
// worked out in the malformed cases count on that.
ShaderContainer Sample() {
  ShaderContainer c;
  c.stage = ShaderStage::Geometry;
  c.inputs = {{"POSITION", 0, 0}, {"TEXCOORD", 3, 1}};
  c.bindings = {{BindingKind::ConstantBuffer, 1, 0, 33},
                {BindingKind::SampledTexture, 2, 3, 32},
                {BindingKind::LoadedTexture, 4, 0, 34},
                {BindingKind::Image, 5, 0, 5}};
  c.glsl = "#version 450\nvoid main() {}\n";
  return c;
}

// A failed ASSERT leaves only this helper, not the calling test; it keeps the loops from indexing
// past the shorter list.
void ExpectEqual(const ShaderContainer& a, const ShaderContainer& b) {
  EXPECT_EQ(a.stage, b.stage);
  ASSERT_EQ(a.inputs.size(), b.inputs.size());
  for (size_t i = 0; i < a.inputs.size(); ++i) {
    EXPECT_EQ(a.inputs[i].semantic, b.inputs[i].semantic);
    EXPECT_EQ(a.inputs[i].semanticIndex, b.inputs[i].semanticIndex);
    EXPECT_EQ(a.inputs[i].location, b.inputs[i].location);
  }
  ASSERT_EQ(a.bindings.size(), b.bindings.size());
  for (size_t i = 0; i < a.bindings.size(); ++i) {
    EXPECT_EQ(a.bindings[i].kind, b.bindings[i].kind);
    EXPECT_EQ(a.bindings[i].slot, b.bindings[i].slot);
    EXPECT_EQ(a.bindings[i].samplerSlot, b.bindings[i].samplerSlot);
    EXPECT_EQ(a.bindings[i].glBinding, b.bindings[i].glBinding);
  }
  EXPECT_EQ(a.glsl, b.glsl);
}

// Writes the least significant byte first whatever the host's byte order: 0x01020304 becomes 04 03
// 02 01. The four bytes must already exist.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

TEST(ShaderContainer, RoundTripKeepsEverything) {
  const ShaderContainer original = Sample();
  const std::vector<uint8_t> bytes = WriteShaderContainer(original);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "OVSH", 4));

  ShaderContainer read;
  ASSERT_TRUE(ReadShaderContainer(bytes.data(), bytes.size(), read));
  ExpectEqual(original, read);
}

TEST(ShaderContainer, EmptyListsRoundTrip) {
  ShaderContainer original;
  original.stage = ShaderStage::Compute;
  const std::vector<uint8_t> bytes = WriteShaderContainer(original);
  ShaderContainer read;
  // Reading into a used container must replace the old text, even with an empty one.
  read.glsl = "stale";
  ASSERT_TRUE(ReadShaderContainer(bytes.data(), bytes.size(), read));
  ExpectEqual(original, read);
}

TEST(ShaderContainer, EveryTruncationIsRejected) {
  const std::vector<uint8_t> bytes = WriteShaderContainer(Sample());
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + size);  // exact-size buffer for ASan
    ShaderContainer read;
    EXPECT_FALSE(ReadShaderContainer(prefix.data(), prefix.size(), read)) << "size " << size;
  }
}

TEST(ShaderContainer, MalformedHeadersAndLengthsAreRejected) {
  const std::vector<uint8_t> good = WriteShaderContainer(Sample());
  // Field positions in Sample()'s encoding.
  const size_t versionAt = 4, stageAt = 8, inputCountAt = 12, firstNameLengthAt = 16;
  // Each input takes a 4-byte name length, 8 bytes of name and two 4-byte numbers, so the binding
  // count is at 16 + 20 + 20 = 56.
  const size_t bindingCountAt = 16 + (4 + 8 + 8) + (4 + 8 + 8);
  const size_t firstKindAt = bindingCountAt + 4;
  // Four bindings of 16 bytes follow their count, which puts the GLSL length at 124.
  const size_t glslLengthAt = bindingCountAt + 4 + 4 * 16;
  // Stops the test if the sample or the encoding changes, as the cases would then overwrite the
  // wrong fields: 124 + 4 + 28 bytes of GLSL make 156.
  ASSERT_EQ(glslLengthAt + 4 + Sample().glsl.size(), good.size());

  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // The name length 0xFFFFFFF0 is chosen to wrap: added to position 20 in 32 bits it gives 4,
  // which looks in range. The GLSL length is tried one too long, which runs past the end, and one
  // too short, which leaves a byte over.
  const Case cases[] = {
      {"magic", 0, 0x48535658},
      {"version", versionAt, SHADER_CONTAINER_VERSION + 1},
      {"stage", stageAt, 4},
      {"input count past the end", inputCountAt, 0x10000000},
      {"name length past the end", firstNameLengthAt, 0xFFFFFFF0},
      {"binding count past the end", bindingCountAt, 0x7FFFFFFF},
      {"binding kind", firstKindAt, 4},
      {"glsl length past the end", glslLengthAt, uint32_t(Sample().glsl.size() + 1)},
      {"glsl length short of the end", glslLengthAt, uint32_t(Sample().glsl.size() - 1)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    PutU32(bytes, c.at, c.value);
    ShaderContainer read;
    EXPECT_FALSE(ReadShaderContainer(bytes.data(), bytes.size(), read)) << c.what;
  }

  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  ShaderContainer read;
  EXPECT_FALSE(ReadShaderContainer(trailing.data(), trailing.size(), read));
  EXPECT_FALSE(ReadShaderContainer(nullptr, 0, read));
}

}  // namespace
}  // namespace kelv::gpu
