/*
 * Feeds small HLSL snippets, and then every shader listed in the production manifest, through
 * CompileHlsl and checks the container that comes back. The tests look at two sides of the same
 * result: the recorded inputs and bindings, and the GLSL text whose layout qualifiers must carry
 * the same numbers. Where a snippet should translate, the GLSL is usually parsed again as OpenGL
 * 4.50 core source. Failing snippets are judged by their message, which has to name the member,
 * line or entry point at fault. The tests share no state of their own, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <fstream>
#include <sstream>

#include "shader_compiler/hlsl_compiler.hpp"

namespace kelv::shaderc {
namespace {

using gpu::BindingKind;
using gpu::ShaderBinding;
using gpu::ShaderStage;

CompileOutput Compile(const std::string& source, const std::string& entry, ShaderStage stage,
                      const std::string& fileName = "snippet.hlsl") {
  // The braces fill CompileInput by position. File name, source and entry are all strings, so
  // swapping two of them would still compile and only show up as odd test failures.
  return CompileHlsl({fileName, source, entry, stage});
}

// The GLSL goes through glslang's own GLSL front end, as a GL driver would take it: a cheap guard
// against translations that OpenGL rejects.
std::string GlslErrors(const std::string& glsl, ShaderStage stage) {
  // Indexed by the numeric value of ShaderStage, so the order here must stay vertex, pixel,
  // geometry, compute. A new stage needs its entry at the matching position, or the lookup reads
  // past the end.
  static const EShLanguage LANGUAGES[] = {EShLangVertex, EShLangFragment, EShLangGeometry,
                                          EShLangCompute};
  const EShLanguage language = LANGUAGES[uint32_t(stage)];
  glslang::TShader shader(language);
  const char* text = glsl.c_str();
  // glslang keeps the pointers instead of copying the text, so both glsl and text have to stay
  // alive until parse has returned.
  shader.setStrings(&text, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, 450);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  // No SPIR-V is asked for: the source is judged by OpenGL rules alone, and no code is generated
  // from it.
  shader.setEnvTarget(glslang::EShTargetNone, glslang::EShTargetLanguageVersion(0));
  // Success is an empty string, so callers compare with "" and a failing test prints the parser's
  // log by itself.
  if (shader.parse(GetDefaultResources(), 450, ECoreProfile, false, false, EShMsgDefault))
    return "";
  return shader.getInfoLog();
}

// Returns the first match, or null if there is none. The pointer leads into out.container, so out
// must outlive it. For a sampled texture the slot is the t register; a texture used with two
// samplers has two entries with that slot, and only the first is found.
const ShaderBinding* FindBinding(const CompileOutput& out, BindingKind kind, uint32_t slot) {
  for (const ShaderBinding& b : out.container.bindings)
    if (b.kind == kind && b.slot == slot) return &b;
  return nullptr;
}

TEST(ShaderCompiler, VertexInputsKeepSemanticsAndLocations) {
  const char* source = R"(
    struct VsIn { float3 pos : POSITION; float4 col : COLOR; float2 uv : TEXCOORD1; };
    float4 VsMain(VsIn v, float4 corner : SV_POSITION, uint id : SV_VertexID) : SV_Position {
      return float4(v.pos, 1) + v.col + v.uv.xyxy + corner + id;
    })";
  const CompileOutput out = Compile(source, "VsMain", ShaderStage::Vertex);
  ASSERT_TRUE(out.ok) << out.message;
  const auto& inputs = out.container.inputs;
  // This has to stop the test on a mismatch, because the loop below indexes four inputs without
  // checking.
  ASSERT_EQ(inputs.size(), 4u);  // SV_VertexID is generated, not fed by the layout
  struct Expected {
    const char* semantic;
    uint32_t index;
  };
  // Locations follow declaration order, with the struct's members flattened in front of the next
  // parameter. The trailing digit of a semantic becomes its index, so TEXCOORD1 is expected as
  // TEXCOORD with 1, and a name without a digit gets 0. SV_POSITION is an ordinary attribute when
  // it enters a vertex shader.
  const Expected expected[] = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 1}, {"SV_POSITION", 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(inputs[i].semantic, expected[i].semantic);
    EXPECT_EQ(inputs[i].semanticIndex, expected[i].index);
    EXPECT_EQ(inputs[i].location, i);
    EXPECT_NE(out.container.glsl.find("layout(location = " + std::to_string(i) + ") in"),
              std::string::npos);
  }
  EXPECT_EQ(GlslErrors(out.container.glsl, ShaderStage::Vertex), "");
}

TEST(ShaderCompiler, ConstantBlocksLandInTheirStagesRange) {
  struct Case {
    ShaderStage stage;
    const char* entry;
    const char* body;
  };
  const Case cases[] = {
      {ShaderStage::Vertex, "Main", "float4 Main() : SV_Position { return tint; }"},
      {ShaderStage::Pixel, "Main", "float4 Main() : SV_Target { return tint; }"},
      {ShaderStage::Geometry, "Main",
       "struct V { float4 p : SV_Position; };\n"
       "[maxvertexcount(1)] void Main(point V i[1], inout PointStream<V> s) "
       "{ V o; o.p = i[0].p * tint; s.Append(o); }"},
      {ShaderStage::Compute, "Main",
       "RWTexture2D<float4> Out : register(u0);\n"
       "[numthreads(8, 8, 1)] void Main(uint3 id : SV_DispatchThreadID) { Out[id.xy] = tint; }"},
  };
  for (const Case& c : cases) {
    // Every body reads tint, so the block is really in use in each stage.
    const std::string source =
        std::string("cbuffer Params : register(b3) { float4 tint; };\n") + c.body;
    const CompileOutput out = Compile(source, c.entry, c.stage);
    ASSERT_TRUE(out.ok) << out.message;
    // Each stage owns its own run of binding points, so b3 of two stages never collides. Vertex is
    // stage 0 and gets 0 + 3 = 3; pixel is stage 1 and gets BINDINGS_PER_STAGE + 3.
    const uint32_t expected = uint32_t(c.stage) * gpu::BINDINGS_PER_STAGE + 3;
    const ShaderBinding* block = FindBinding(out, BindingKind::ConstantBuffer, 3);
    ASSERT_NE(block, nullptr) << uint32_t(c.stage);
    EXPECT_EQ(block->glBinding, expected);
    EXPECT_NE(out.container.glsl.find("binding = " + std::to_string(expected) + ", std140"),
              std::string::npos)
        << out.container.glsl;
    EXPECT_EQ(GlslErrors(out.container.glsl, c.stage), "") << out.container.glsl;
  }
}

TEST(ShaderCompiler, SampledTextureRecordsItsTextureAndSamplerSlots) {
  const char* source = R"(
    Texture2D Unused : register(t0);
    Texture2D Albedo : register(t2);
    Texture2D Detail : register(t5);
    SamplerState Point : register(s0);
    SamplerState Wrap : register(s2);
    float4 Main(float2 uv : TEXCOORD0) : SV_Target {
      return Albedo.Sample(Wrap, uv) + Detail.Sample(Point, uv) + Albedo.Sample(Point, uv);
    })";
  const CompileOutput out = Compile(source, "Main", ShaderStage::Pixel);
  ASSERT_TRUE(out.ok) << out.message;

  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (t, s) of each combined sampler
  std::vector<uint32_t> units;
  for (const ShaderBinding& b : out.container.bindings) {
    // Any other kind here would mean that a sampler or the unused texture had been given an entry
    // of its own.
    ASSERT_EQ(b.kind, BindingKind::SampledTexture);
    pairs.emplace_back(b.slot, b.samplerSlot);
    units.push_back(b.glBinding);
  }
  std::vector<std::pair<uint32_t, uint32_t>> sortedPairs = pairs;
  std::sort(sortedPairs.begin(), sortedPairs.end());
  // One entry per texture and sampler pair that occurs in the code: Albedo (t2) is sampled through
  // s0 and s2 and so takes two units, Detail (t5) takes one. Both lists are sorted first, so the
  // test does not fix which pair gets which unit.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 0}, {2, 2}, {5, 0}};
  EXPECT_EQ(sortedPairs, expected);  // the unused t0 costs no unit
  std::sort(units.begin(), units.end());
  EXPECT_EQ(units, (std::vector<uint32_t>{16, 17, 18}));
  for (uint32_t unit : units)
    EXPECT_NE(out.container.glsl.find("layout(binding = " + std::to_string(unit) +
                                      ") uniform sampler2D"),
              std::string::npos);
  EXPECT_EQ(GlslErrors(out.container.glsl, ShaderStage::Pixel), "");
}

TEST(ShaderCompiler, LoadNeedsNoSampler) {
  const char* source = R"(
    Texture2D<float4> Depth : register(t4);
    float4 Main(float4 pos : SV_Position) : SV_Target {
      return Depth.Load(int3(pos.xy, 0));
    })";
  const CompileOutput out = Compile(source, "Main", ShaderStage::Pixel);
  ASSERT_TRUE(out.ok) << out.message;
  ASSERT_EQ(out.container.bindings.size(), 1u);
  const ShaderBinding& b = out.container.bindings[0];
  EXPECT_EQ(b.kind, BindingKind::LoadedTexture);
  EXPECT_EQ(b.slot, 4u);
  // A texture that is only loaded draws its unit from the same range as the sampled ones, which
  // also starts at 16 for the pixel stage.
  EXPECT_EQ(b.glBinding, 16u);
  EXPECT_NE(out.container.glsl.find("texelFetch"), std::string::npos);
  EXPECT_EQ(GlslErrors(out.container.glsl, ShaderStage::Pixel), "");
}

TEST(ShaderCompiler, WrittenOnlyComputeTargetIsAnImageWithoutFormat) {
  const char* source = R"(
    Texture2D<float4> Source : register(t0);
    RWTexture2D<float4> Target : register(u1);
    RWTexture2D<float> Accumulator : register(u2);
    [numthreads(256, 1, 1)] void Main(uint3 id : SV_DispatchThreadID) {
      Target[id.xy] = Source.Load(int3(id.xy, 0));
      Accumulator[id.xy] = Accumulator[id.xy] + 1;
    })";
  const CompileOutput out = Compile(source, "Main", ShaderStage::Compute);
  ASSERT_TRUE(out.ok) << out.message;
  const std::string& glsl = out.container.glsl;

  const ShaderBinding* target = FindBinding(out, BindingKind::Image, 1);
  ASSERT_NE(target, nullptr);
  // Images keep their u register as the binding, without a stage offset, even though compute is
  // the last stage.
  EXPECT_EQ(target->glBinding, 1u);
  EXPECT_NE(glsl.find("layout(binding = 1) uniform writeonly image2D Target;"), std::string::npos)
      << glsl;
  // An image that is also read keeps its format (GLSL needs one to read).
  EXPECT_NE(glsl.find("layout(binding = 2, r32f) uniform image2D Accumulator;"), std::string::npos)
      << glsl;
  EXPECT_NE(FindBinding(out, BindingKind::LoadedTexture, 0), nullptr);
  EXPECT_EQ(GlslErrors(glsl, ShaderStage::Compute), "");
}

TEST(ShaderCompiler, RegistersLeftOutGetTheLowestFreeSlotOfTheirClass) {
  const char* source = R"(
    float gain;
    cbuffer Explicit : register(b0) { float4 a; };
    cbuffer Implicit { float4 b; };
    Texture2D Tex;
    SamplerState Smp;
    float4 Main(float2 uv : TEXCOORD0) : SV_Target { return gain * a * b * Tex.Sample(Smp, uv); })";
  const CompileOutput out = Compile(source, "Main", ShaderStage::Pixel);
  ASSERT_TRUE(out.ok) << out.message;
  std::vector<uint32_t> blocks;
  for (const ShaderBinding& b : out.container.bindings)
    if (b.kind == BindingKind::ConstantBuffer) blocks.push_back(b.slot);
  std::sort(blocks.begin(), blocks.end());
  // The loose global gain needs a block of its own, which makes three. Explicit holds b0, so the
  // other two must share out 1 and 2; which one gets which is left open.
  EXPECT_EQ(blocks, (std::vector<uint32_t>{0, 1, 2}));  // no two blocks share a register
  // Textures and samplers are numbered apart from the blocks, so both start at 0 although b0 is
  // taken.
  const ShaderBinding* texture = FindBinding(out, BindingKind::SampledTexture, 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->samplerSlot, 0u);
}

TEST(ShaderCompiler, ConstantBlocksThatLoseTheirHlslLayoutAreRefusedByMember) {
  struct Case {
    const char* fields;
    const char* member;
  };
  // In the last two cases HLSL lets a scalar use the rest of the last register, while std140
  // rounds the whole array or matrix up to 16 bytes. After list[2], whose elements sit at 0 and
  // 16, HLSL continues at 20 and std140 at 32. After the three columns of m it is 44 against 48.
  const Case cases[] = {
      {"float a; float2 misaligned;", "misaligned"},          // HLSL offset 4, std140 needs 8
      {"float a; float3 wide;", "wide"},                      // HLSL offset 4, std140 needs 16
      {"float list[2]; float afterArray;", "afterArray"},     // HLSL packs it into the array's tail
      {"float3x3 m; float afterMatrix;", "afterMatrix"},      // likewise after the last column
  };
  for (const Case& c : cases) {
    const std::string source = std::string("cbuffer Params : register(b0) { ") + c.fields +
                               " };\nfloat4 Main() : SV_Target { return " + c.member + ".x; }";
    const CompileOutput out = Compile(source, "Main", ShaderStage::Pixel);
    EXPECT_FALSE(out.ok) << c.fields;
    EXPECT_NE(out.message.find(std::string("'Params.") + c.member + "'"), std::string::npos)
        << out.message;
  }

  // What both rules agree on compiles: vectors fill registers, scalars pack after a float3.
  const CompileOutput good = Compile(
      "cbuffer Params : register(b0) { float4x4 m; float3 dir; float len; float2 a; float2 b;"
      " float4 list[3]; float last; };\nfloat4 Main() : SV_Target { return len; }",
      "Main", ShaderStage::Pixel);
  EXPECT_TRUE(good.ok) << good.message;
}

TEST(ShaderCompiler, SyntaxErrorNamesFileAndLine) {
  const char* source = "float4 Main() : SV_Target\n{\n  return float4(1, 2, 3, 4) +;\n}\n";
  const CompileOutput out = Compile(source, "Main", ShaderStage::Pixel, "effects/broken.hlsl");
  EXPECT_FALSE(out.ok);
  // The stray operator is on the third line of the snippet, so this also catches any shift between
  // the reported line and the line in the source.
  EXPECT_NE(out.message.find("effects/broken.hlsl:3"), std::string::npos) << out.message;
}

TEST(ShaderCompiler, MissingEntryPointFails) {
  const CompileOutput out =
      Compile("float4 Main() : SV_Target { return 1; }", "Other", ShaderStage::Pixel);
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.message.find("Entry point not found"), std::string::npos) << out.message;
}

TEST(ShaderCompiler, OutputIsDeterministic) {
  const char* source = R"(
    cbuffer P : register(b1) { float4 k; };
    Texture2D A : register(t0); Texture2D B : register(t1); SamplerState S : register(s1);
    float4 Main(float2 uv : TEXCOORD0) : SV_Target { return k * A.Sample(S, uv) + B.Load(int3(0, 0, 0)); })";
  const CompileOutput first = Compile(source, "Main", ShaderStage::Pixel);
  const CompileOutput second = Compile(source, "Main", ShaderStage::Pixel);
  ASSERT_TRUE(first.ok) << first.message;
  // Comparing the serialized bytes covers everything that gets written, including the order of the
  // bindings, which a block, a sampled and a loaded texture give a chance to vary.
  EXPECT_EQ(gpu::WriteShaderContainer(first.container),
            gpu::WriteShaderContainer(second.container));
}

// Every shader of the production compiles and its GLSL passes the GLSL front end.
TEST(ShaderCompiler, EveryManifestEntryCompilesToValidGlsl) {
  const std::string dir = std::string(ORVANE_SHADER_DIR) + "/";
  std::ifstream manifest(dir + "manifest.txt");
  ASSERT_TRUE(manifest) << dir;
  std::string line;
  int count = 0;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string stem, entry, stageName;
    // A line holds the file stem, the entry point and the stage name, separated by white space;
    // anything after the third field is ignored.
    ASSERT_TRUE(fields >> stem >> entry >> stageName) << line;
    ShaderStage stage;
    ASSERT_TRUE(ParseStageName(stageName, stage)) << line;
    std::ifstream file(dir + stem + ".hlsl");
    ASSERT_TRUE(file) << stem;
    const std::string source((std::istreambuf_iterator<char>(file)), {});
    const CompileOutput out = Compile(source, entry, stage, dir + stem + ".hlsl");
    // A shader that fails to compile ends the test here, while GLSL errors below are only recorded
    // and the remaining entries still run.
    ASSERT_TRUE(out.ok) << line << "\n" << out.message;
    EXPECT_EQ(GlslErrors(out.container.glsl, stage), "") << line;
    ++count;
  }
  // Without this, a manifest holding nothing but blank lines and comments would pass with no
  // shader compiled.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace kelv::shaderc
