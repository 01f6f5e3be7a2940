// Resources: dynamic buffers under both mapping modes, large ones costing only what is written, compute writes, input layouts, depth
// buffers read by shaders, mip generation, dynamic textures, the swap chain, refused creations.

#include <unistd.h>

#include <fstream>

#include "platform/window/window.hpp"

#include "gpu/adapters.hpp"
#include "gpu/gpu_fixture.hpp"
#include "gpu/swap_chain.hpp"

namespace kelv::gpu {
namespace {

// The quads compared with these constants use channel values of 0 and 1, which an 8-bit normalised
// target stores as 0 and 255 without rounding, so the tests can ask for equality. Depths and mip
// averages are compared with a tolerance instead.
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLUE{0, 0, 255, 255};

// A quad over the left (x0 = -1) or right (x0 = 0) half of the target.
std::vector<Vertex> HalfQuad(float x0, float r, float g, float b) {
  std::vector<Vertex> quad = FullQuad(0.5f, r, g, b);
  // The sign of x tells the quad's left vertices from its right ones. With x0 = 0 the left ones
  // move to 0 and the right ones to 1; with x0 = -1 they land on -1 and 0. Either way the quad is
  // one unit wide, half of the -1 to 1 range.
  for (Vertex& v : quad) v.x = v.x < 0 ? x0 : x0 + 1;
  return quad;
}

// Maps the buffer, copies the vertices in at firstVertex and unmaps it. The caller must keep
// firstVertex plus the number of vertices within the buffer. A failed ASSERT_TRUE returns from
// this helper but not from the calling test, which runs on with the old contents.
void Write(DeviceContext* context, Buffer* buffer, MapType type, size_t firstVertex,
           const std::vector<Vertex>& vertices) {
  MappedSubresource mapped;
  ASSERT_TRUE(context->Map(buffer, 0, type, 0, &mapped));
  // The cast comes before the addition, so firstVertex counts vertices and not bytes.
  std::memcpy(static_cast<Vertex*>(mapped.pData) + firstVertex, vertices.data(),
              vertices.size() * sizeof(Vertex));
  context->Unmap(buffer, 0);
}

// Vertices 0 to 5 hold a red left half and 6 to 11 a green right half, written by two separate
// maps. The draw between them puts the first half to use before the buffer is mapped again without
// discard.
TEST_F(GpuTest, NoOverwriteKeepsWhatTheLastMapWrote) {
  std::vector<Vertex> capacity(12);
  Buffer* vb = BindPosColor(capacity, true);
  Write(_context, vb, D3D11_MAP_WRITE_DISCARD, 0, HalfQuad(-1, 1, 0, 0));
  _context->Draw(6, 0);
  Write(_context, vb, D3D11_MAP_WRITE_NO_OVERWRITE, 6, HalfQuad(0, 0, 1, 0));
  const float black[4] = {0, 0, 0, 0};
  // Clearing wipes the red of the first draw, so red at (3, 8) afterwards can come only from the
  // second draw reading vertices 0 to 5, which the second map had to leave alone.
  _context->ClearRenderTargetView(_rtv, black);
  _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  _context->Draw(12, 0);
  EXPECT_EQ(Pixel(3, 8), RED);
  EXPECT_EQ(Pixel(12, 8), GREEN);

  Write(_context, vb, D3D11_MAP_WRITE_DISCARD, 0, HalfQuad(-1, 0, 0, 1));
  // The new quad lies at the same depth of 0.5 as the old one. Under a less-than test, the D3D11
  // default, equal depth fails, so without this clear the blue quad would be rejected and red
  // would remain.
  _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(3, 8), BLUE);
}

// The process's resident bytes, as the system counts them.
uint64_t ResidentBytes() {
  // The first two fields of statm are the total and the resident size, both counted in pages,
  // hence the multiplication by the page size. If the file cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// On a software rasteriser, which keeps buffers in the process's memory, a large dynamic buffer
// holds memory only where it is written, and draws anywhere in it as any buffer draws: here from
// its last vertices, with and without discard, then with vertices far apart rewritten.
TEST_F(GpuTest, ALargeDynamicBufferHoldsMemoryOnlyWhereWritten) {
  if (!IsSoftwareRenderer(_device->AdapterDescription())) GTEST_SKIP() << "a GPU's driver keeps buffers in its own memory";
  constexpr uint64_t MIB = 1 << 20;
  const Device::MemoryUse before = _device->ObjectMemory();
  // The division rounds down, so the buffer may be a few bytes short of 96 MiB. The capacity check
  // below therefore multiplies back by sizeof(Vertex) and does not compare with 96 MiB.
  const size_t capacity = size_t(96 * MIB) / sizeof(Vertex);
  const std::vector<Vertex> unwritten(capacity);  // only its size is used
  // Must be read after the vector is built: filling it with zeros makes about 96 MiB resident, and
  // an earlier reading would charge that to the buffer.
  const uint64_t residentBefore = ResidentBytes();
  Buffer* vb = BindPosColor(unwritten, true);
  // The 16 MiB leave room for whatever else the process allocates meanwhile, yet stay far below
  // the 96 MiB that a fully resident buffer would add.
  EXPECT_LT(ResidentBytes(), residentBefore + 16 * MIB) << "the buffer's capacity was made resident";
  const Device::MemoryUse made = _device->ObjectMemory();
  // Differences are taken because other buffers may already be counted. Capacity grows by the full
  // size asked for, while the bytes held grow by less than 1 MiB.
  EXPECT_EQ(made.bufferCapacity - before.bufferCapacity, capacity * sizeof(Vertex));
  EXPECT_LT(made.bufferBytes - before.bufferBytes, MIB);

  // The two maps fill the last twelve vertices, the left half at capacity - 12 and the right half
  // at capacity - 6. The second map must not disturb what the first wrote, and the draw starts at
  // vertex capacity - 12 to read both.
  Write(_context, vb, D3D11_MAP_WRITE_DISCARD, capacity - 12, HalfQuad(-1, 1, 0, 0));
  Write(_context, vb, D3D11_MAP_WRITE_NO_OVERWRITE, capacity - 6, HalfQuad(0, 0, 1, 0));
  _context->Draw(12, uint32_t(capacity - 12));
  EXPECT_EQ(Pixel(3, 8), RED);
  EXPECT_EQ(Pixel(12, 8), GREEN);
  // After another discard, the vertices written lie half the buffer apart and are drawn by two
  // calls. The colours change on both sides, red to blue and green to red, so pixels or vertices
  // left from the first round would show.
  Write(_context, vb, D3D11_MAP_WRITE_DISCARD, 0, HalfQuad(-1, 0, 0, 1));
  Write(_context, vb, D3D11_MAP_WRITE_NO_OVERWRITE, capacity / 2, HalfQuad(0, 1, 0, 0));
  _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  _context->Draw(6, 0);
  _context->Draw(6, uint32_t(capacity / 2));
  EXPECT_EQ(Pixel(3, 8), BLUE);
  EXPECT_EQ(Pixel(12, 8), RED);
  // Checked again after the second round: the regions written before and after the discard must
  // together still stay under the same 1 MiB.
  EXPECT_LT(_device->ObjectMemory().bufferBytes - before.bufferBytes, MIB);

  // The buffer is still bound as the vertex buffer when it is released. Its whole capacity must
  // leave the count at once, and the next bind replaces it before anything is drawn.
  _device->Release(vb);
  EXPECT_EQ(_device->ObjectMemory().bufferCapacity, before.bufferCapacity);
  BindPosColor(FullQuad(0.25f, 0, 1, 0));  // the pipeline draws on from another buffer
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(8, 8), GREEN);
}

// Each draw sees the constants that were current when it was issued, though the block is
// rewritten with discard before the first draw has been rasterised.
TEST_F(GpuTest, WriteDiscardBetweenDrawsKeepsEachDrawsConstants) {
  Buffer* constants = MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, nullptr, 16, true);
  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  // The last number of the binding entry matches the GLSL binding, 16, and its second number is
  // the slot passed to PSSetConstantBuffers, 0. If either differs, the shader does not see the
  // buffer bound below.
  _context->PSSetShader(MakePs(R"(#version 450
layout(std140, binding = 16) uniform Params { vec4 color; };
layout(location = 0) out vec4 outColor;
void main() { outColor = color; }
)",
                               {{BindingKind::ConstantBuffer, 0, 0, 16}}));
  _context->PSSetConstantBuffers(0, 1, &constants);
  _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    MappedSubresource mapped;
    ASSERT_TRUE(_context->Map(constants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
    std::memcpy(mapped.pData, colors[i], 16);
    _context->Unmap(constants, 0);
    // The strips cover columns 0 to 4, 5 to 9 and 10 to 14, and the pixels read later, 2, 7 and
    // 12, are their middle columns. The strips do not overlap, so no draw can hide another's
    // colour or fail against its depth.
    Viewport strip{float(i * 5), 0, 5, float(SIZE), 0, 1};
    _context->RSSetViewports(1, &strip);
    _context->Draw(6, 0);
  }
  // The pixels are read after the loop on purpose: a read inside it would force the draw before it
  // to finish, and the next discard would no longer meet a draw still waiting for its constants.
  EXPECT_EQ(Pixel(2, 8), RED);
  EXPECT_EQ(Pixel(7, 8), GREEN);
  EXPECT_EQ(Pixel(12, 8), BLUE);
}

// ----------------------------------------------------------------------------------------------
// A compute shader writes coordinates into an unordered-access target through a format-less
// image; a second one reads that target as a shader resource and writes twice the value.
class ComputeTest : public GpuTest, public ::testing::WithParamInterface<Format> {};

// The first shader writes (x/32, y/32, 0.25) and the second doubles it into another texture.
// Checking both textures tells a failed write from a failed read: if the first is right and the
// second wrong, the fault lies in the second dispatch.
TEST_P(ComputeTest, WritesItsUnorderedAccessTarget) {
  auto make = [&](const char* glsl, std::vector<ShaderBinding> bindings) {
    auto bytes = Container(ShaderStage::Compute, glsl, {}, std::move(bindings));
    ComputeShader* shader = nullptr;
    // EXPECT_TRUE is used because ASSERT_TRUE needs a function returning void, and this lambda
    // returns the shader. After a failure it returns the pointer and the test runs on.
    EXPECT_TRUE(_device->CreateComputeShader(bytes.data(), bytes.size(), nullptr, &shader));
    return shader;
  };
  ComputeShader* fill = make(R"(#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) writeonly uniform image2D target;
layout(std140, binding = 48) uniform Params { vec4 scale; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(target, p, vec4(vec2(p) * scale.x, 0.25, 1.0));
}
)",
                             {{BindingKind::Image, 0, 0, 0}, {BindingKind::ConstantBuffer, 0, 0, 48}});
  // Reads slot 0 through GLSL binding 48 and writes through unordered-access slot 1, where the
  // first shader used slot 0, so a slot other than the first is covered too.
  ComputeShader* twice = make(R"(#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 48) uniform sampler2D source;
layout(binding = 1) writeonly uniform image2D target;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(target, p, texelFetch(source, p, 0) * 2.0);
}
)",
                              {{BindingKind::LoadedTexture, 0, 0, 48}, {BindingKind::Image, 1, 0, 1}});
  Texture2D* first = MakeTarget(GetParam(), nullptr, D3D11_BIND_UNORDERED_ACCESS);
  Texture2D* second = MakeTarget(GetParam(), nullptr, D3D11_BIND_UNORDERED_ACCESS);
  UnorderedAccessView *firstUav = nullptr, *secondUav = nullptr;
  ShaderResourceView* firstSrv = nullptr;
  ASSERT_TRUE(_device->CreateUnorderedAccessView(first, nullptr, &firstUav));
  ASSERT_TRUE(_device->CreateUnorderedAccessView(second, nullptr, &secondUav));
  ASSERT_TRUE(_device->CreateShaderResourceView(first, nullptr, &firstSrv));
  // With 1/32 the largest value written is 15/32, about 0.47, and its double is about 0.94, so the
  // results stay below 1 even after doubling.
  const float scale[4] = {1.0f / 32, 0, 0, 0};
  Buffer* constants = MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, scale, 16);

  _context->CSSetShader(fill);
  _context->CSSetConstantBuffers(0, 1, &constants);
  _context->CSSetUnorderedAccessViews(0, 1, &firstUav, nullptr);
  // Each group covers 8x8 pixels, so SIZE / 8 groups a side reach the whole target; this holds
  // while SIZE is a multiple of 8.
  _context->Dispatch(SIZE / 8, SIZE / 8, 1);
  UnorderedAccessView* none = nullptr;
  // The first texture is taken off its unordered-access slot before it is bound for reading. D3D11
  // does not let a resource be bound for writing and for reading at the same time, and the second
  // shader would not replace slot 0 by itself, as it writes through slot 1.
  _context->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
  _context->CSSetShader(twice);
  _context->CSSetShaderResources(0, 1, &firstSrv);
  _context->CSSetUnorderedAccessViews(1, 1, &secondUav, nullptr);
  _context->Dispatch(SIZE / 8, SIZE / 8, 1);

  std::vector<float> a, b;
  ASSERT_TRUE(_context->ReadTexture(first, a));
  ASSERT_TRUE(_context->ReadTexture(second, b));
  // Steps of 5 and 3 visit rows 0, 5, 10, 15 and columns 0, 3 and on to 15, so the first and last
  // row and column are among the samples. Since x and y go to different channels, swapped axes or
  // flipped rows would show.
  for (uint32_t y = 0; y < SIZE; y += 5) {
    for (uint32_t x = 0; x < SIZE; x += 3) {
      const float* p = &a[(y * SIZE + x) * 4];
      const float* q = &b[(y * SIZE + x) * 4];
      EXPECT_NEAR(p[0], x / 32.0f, 0.01f) << x << "," << y;
      EXPECT_NEAR(p[1], y / 32.0f, 0.01f) << x << "," << y;
      EXPECT_NEAR(p[2], 0.25f, 0.01f);
      EXPECT_NEAR(q[0], 2 * x / 32.0f, 0.02f) << x << "," << y;
      EXPECT_NEAR(q[1], 2 * y / 32.0f, 0.02f) << x << "," << y;
    }
  }
}

// R11G11B10 has no alpha channel, which is why the checks stop at blue.
INSTANTIATE_TEST_SUITE_P(Formats, ComputeTest,
                         ::testing::Values(DXGI_FORMAT_R16G16B16A16_FLOAT,
                                           DXGI_FORMAT_R11G11B10_FLOAT));

// ----------------------------------------------------------------------------------------------
struct LayoutCase {
  const char* name;
  // Written as semantic name, semantic index, format, input slot and byte offset; the trailing
  // ones left out keep their defaults.
  std::vector<InputElementDesc> elements;
  bool created;
};

class InputLayoutTest : public GpuTest, public ::testing::WithParamInterface<LayoutCase> {};

// The shader container carries the inputs from PosColorInputs, and creating a layout checks the
// elements against them. Both the return value and the pointer are tested, so a refusal must also
// leave the pointer null.
TEST_P(InputLayoutTest, FeedsEverySemanticTheShaderReads) {
  auto bytes = Container(ShaderStage::Vertex, VS_POS_COLOR, PosColorInputs());
  const auto& elements = GetParam().elements;
  InputLayout* layout = nullptr;
  EXPECT_EQ(bool(_device->CreateInputLayout(elements.data(), uint32_t(elements.size()),
                                             bytes.data(), bytes.size(), &layout)),
            GetParam().created);
  EXPECT_EQ(layout != nullptr, GetParam().created);
}

// The accepted cases show that name case does not matter, that a format may have fewer components
// than a full colour, and that an extra element is allowed; there TEXCOORD fills bytes 12 to 19,
// so COLOR starts at 20. The refused ones lack COLOR, offer COLOR1 in place of COLOR0, or use a
// depth format for a vertex attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLayoutTest,
    ::testing::Values(
        LayoutCase{"Complete", {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT}, {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12}}, true},
        LayoutCase{"NamesIgnoreCase", {{"position", 0, DXGI_FORMAT_R32G32_FLOAT}, {"Color", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 8}}, true},
        LayoutCase{"UnreadElementIsFine", {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT}, {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12}, {"COLOR", 0, DXGI_FORMAT_R32_FLOAT, 0, 20}}, true},
        LayoutCase{"MissingSemantic", {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT}}, false},
        LayoutCase{"WrongSemanticIndex", {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT}, {"COLOR", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12}}, false},
        LayoutCase{"UnsupportedFormat", {{"POSITION", 0, DXGI_FORMAT_R24G8_TYPELESS}, {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------------
TEST_F(GpuTest, DepthBufferIsReadableAsDepth) {
  Texture2DDesc desc;
  desc.Width = desc.Height = SIZE;
  // The typeless format lets one texture have two views: D24_UNORM_S8_UINT for depth writes and
  // R24_UNORM_X8_TYPELESS for reading the depth in a shader.
  desc.Format = DXGI_FORMAT_R24G8_TYPELESS;
  desc.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
  Texture2D* depth = nullptr;
  ASSERT_TRUE(_device->CreateTexture2D(&desc, nullptr, &depth));
  DepthStencilViewDesc dsvDesc;
  dsvDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
  ShaderResourceViewDesc srvDesc;
  srvDesc.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
  DepthStencilView* dsv = nullptr;
  ShaderResourceView* srv = nullptr;
  ASSERT_TRUE(_device->CreateDepthStencilView(depth, &dsvDesc, &dsv));
  ASSERT_TRUE(_device->CreateShaderResourceView(depth, &srvDesc, &srv));

  // Depth 0.25 everywhere, then a left-half quad at 0.75 written over it.
  _context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 0.25f, 0);
  _context->OMSetRenderTargets(1, &_rtv, dsv);
  std::vector<Vertex> quad = FullQuad(0.75f, 0, 0, 0);
  for (Vertex& v : quad) v.x = v.x < 0 ? -1.0f : 0.0f;
  BindPosColor(quad);
  DepthStencilDesc always;
  // The quad at 0.75 is farther than the cleared 0.25, so a less-than test would reject it and the
  // left half would keep 0.25.
  always.DepthFunc = D3D11_COMPARISON_ALWAYS;
  DepthStencilState* state = nullptr;
  ASSERT_TRUE(_device->CreateDepthStencilState(&always, &state));
  _context->OMSetDepthStencilState(state, 0);
  _context->Draw(6, 0);

  // The depth texture is detached before the next draw samples it; reading a texture that is also
  // the bound depth buffer is not allowed in D3D11 and gives undefined results in OpenGL.
  _context->OMSetRenderTargets(1, &_rtv, nullptr);
  _context->OMSetDepthStencilState(nullptr, 0);
  _context->IASetInputLayout(nullptr);
  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  _context->PSSetShader(MakePs(R"(#version 450
layout(binding = 16) uniform sampler2D depth;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(texelFetch(depth, ivec2(gl_FragCoord.xy), 0).r, 0, 0, 1); }
)",
                               {{BindingKind::LoadedTexture, 0, 0, 16}}));
  _context->PSSetShaderResources(0, 1, &srv);
  _context->Draw(6, 0);
  // The depth comes out as red: 0.75 * 255 = 191.25 on the left and 0.25 * 255 = 63.75, rounded to
  // 64, on the right.
  EXPECT_NEAR(Pixel(3, 8)[0], 191, 1);
  EXPECT_NEAR(Pixel(12, 8)[0], 64, 1);
}

TEST_F(GpuTest, GenerateMipsAveragesDownToOnePixel) {
  Texture2DDesc desc;
  desc.Width = desc.Height = SIZE;
  // Zero asks for the full chain. A 16-pixel side gives 16, 8, 4, 2 and 1, so level 4, which the
  // shader samples, is the single last pixel.
  desc.MipLevels = 0;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
  Texture2D* texture = nullptr;
  ASSERT_TRUE(_device->CreateTexture2D(&desc, nullptr, &texture));
  ShaderResourceView* srv = nullptr;
  ASSERT_TRUE(_device->CreateShaderResourceView(texture, nullptr, &srv));
  std::vector<uint8_t> checker(SIZE * SIZE * 4);
  for (uint32_t i = 0; i < SIZE * SIZE; ++i) {
    // i % SIZE is the column and i / SIZE the row, so pixels whose coordinates add up to an odd
    // number are white. Half of them are, which averages to 127.5; the tolerance of 2 leaves room
    // for rounding at each level.
    const uint8_t v = ((i % SIZE) + (i / SIZE)) % 2 ? 255 : 0;
    checker[i * 4] = checker[i * 4 + 1] = checker[i * 4 + 2] = v;
    checker[i * 4 + 3] = 255;
  }
  _context->UpdateSubresource(texture, 0, nullptr, checker.data(), SIZE * 4, 0);
  _context->GenerateMips(srv);

  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  _context->PSSetShader(MakePs(R"(#version 450
layout(binding = 16) uniform sampler2D tex;
layout(location = 0) out vec4 outColor;
void main() { outColor = textureLod(tex, vec2(0.5), 4.0); }
)",
                               {{BindingKind::SampledTexture, 0, 0, 16}}));
  _context->PSSetShaderResources(0, 1, &srv);
  _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  _context->Draw(6, 0);
  EXPECT_NEAR(Pixel(8, 8)[0], 128, 2);
}

TEST_F(GpuTest, DynamicTextureTakesMappedRows) {
  Texture2DDesc desc;
  desc.Width = 3;
  desc.Height = 2;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.Usage = D3D11_USAGE_DYNAMIC;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  Texture2D* texture = nullptr;
  ASSERT_TRUE(_device->CreateTexture2D(&desc, nullptr, &texture));
  MappedSubresource mapped;
  ASSERT_TRUE(_context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
  for (uint32_t row = 0; row < 2; ++row) {
    // Rows are stepped by RowPitch, since a mapped row may be longer than its 12 bytes of pixels.
    // The read-back is tightly packed, so row 1 starts at byte 12 with the value 100 and ends at
    // byte 23 with 111.
    uint8_t* p = static_cast<uint8_t*>(mapped.pData) + row * mapped.RowPitch;
    for (uint32_t i = 0; i < 12; ++i) p[i] = uint8_t(row * 100 + i);
  }
  _context->Unmap(texture, 0);
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(_context->ReadTexture(texture, pixels));
  ASSERT_EQ(pixels.size(), 24u);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[11], 11);
  EXPECT_EQ(pixels[12], 100);
  EXPECT_EQ(pixels[23], 111);
}

// ----------------------------------------------------------------------------------------------
TEST_F(GpuTest, SwapChainBackBufferReadsTopRowFirst) {
  SwapChainDesc desc;
  desc.BufferDesc.Width = desc.BufferDesc.Height = SIZE;
  SwapChain* swapChain = nullptr;
  ASSERT_TRUE(CreateSwapChain(_device, &desc, &swapChain));
  Texture2D* backBuffer = nullptr;
  ASSERT_TRUE(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)));
  EXPECT_FALSE(swapChain->GetBuffer(1, &backBuffer));
  // Fetched again through the overload without an interface id, after the refused call for buffer
  // 1 was handed the same pointer.
  swapChain->GetBuffer(0, &backBuffer);
  RenderTargetView* rtv = nullptr;
  ASSERT_TRUE(_device->CreateRenderTargetView(backBuffer, nullptr, &rtv));
  const float black[4] = {0, 0, 0, 1};
  _context->ClearRenderTargetView(rtv, black);
  _context->OMSetRenderTargets(1, &rtv, nullptr);
  // The triangle touches the top edge and stays in the upper half of the target. Read from the
  // top, byte 0 is red and the last row is black; an upside-down read would turn both checks
  // round.
  BindPosColor({{-1, 1, 0.5f, 1, 0, 0, 1}, {1, 1, 0.5f, 1, 0, 0, 1}, {-1, 0, 0.5f, 1, 0, 0, 1}});
  _context->Draw(3, 0);
  EXPECT_TRUE(swapChain->Present(1, 0));
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(swapChain->ReadBackBuffer(pixels));
  ASSERT_EQ(pixels.size(), SIZE * SIZE * 4);
  EXPECT_EQ(pixels[0], 255);                           // top-left pixel is red
  EXPECT_EQ(pixels[(SIZE * (SIZE - 1)) * 4], 0);       // bottom-left is not
  delete swapChain;
}

// The capture's read-back without waiting: the same bytes as ReadBackBuffer, each copy as the back
// buffer was when it started (drawing after it changes nothing), taken oldest first.
TEST_F(GpuTest, SwapChainReadBackWithoutWaitingGivesTheSameBytesInOrder) {
  SwapChainDesc desc;
  desc.BufferDesc.Width = desc.BufferDesc.Height = SIZE;
  SwapChain* swapChain = nullptr;
  ASSERT_TRUE(CreateSwapChain(_device, &desc, &swapChain));
  Texture2D* backBuffer = nullptr;
  swapChain->GetBuffer(0, &backBuffer);
  RenderTargetView* rtv = nullptr;
  ASSERT_TRUE(_device->CreateRenderTargetView(backBuffer, nullptr, &rtv));
  const float black[4] = {0, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  _context->ClearRenderTargetView(rtv, black);
  _context->OMSetRenderTargets(1, &rtv, nullptr);
  BindPosColor({{-1, 1, 0.5f, 1, 0, 0, 1}, {1, 1, 0.5f, 1, 0, 0, 1}, {-1, 0, 0.5f, 1, 0, 0, 1}});
  _context->Draw(3, 0);
  // The waiting read is taken before the first copy starts, with no drawing between them, so both
  // must hold the same picture.
  std::vector<uint8_t> waited;
  ASSERT_TRUE(swapChain->ReadBackBuffer(waited));
  ASSERT_TRUE(swapChain->StartReadBack());
  _context->ClearRenderTargetView(rtv, blue);
  ASSERT_TRUE(swapChain->StartReadBack());
  // Counts from 2 because two copies are already pending. Once the slots are full, a further start
  // is refused and the frames not yet taken are kept.
  for (int i = 2; i < SwapChain::READ_BACK_SLOTS; ++i) ASSERT_TRUE(swapChain->StartReadBack());
  EXPECT_FALSE(swapChain->StartReadBack()) << "every slot holds a frame not taken";
  EXPECT_EQ(swapChain->PendingReadBacks(), SwapChain::READ_BACK_SLOTS);

  std::vector<uint8_t> first, second;
  ASSERT_TRUE(swapChain->TakeReadBack(first));
  EXPECT_TRUE(first == waited) << "not the bytes ReadBackBuffer gives";
  EXPECT_EQ(first[0], 255);  // the red triangle at the top
  ASSERT_TRUE(swapChain->TakeReadBack(second));
  ASSERT_EQ(second.size(), waited.size());
  // Bytes run red, green, blue, alpha, so the blue clear shows as 0 at index 0 and 255 at index 2.
  EXPECT_EQ(second[0], 0);
  EXPECT_EQ(second[2], 255);  // the blue clear drawn after the first copy started
  while (swapChain->PendingReadBacks() > 0) ASSERT_TRUE(swapChain->TakeReadBack(second));
  EXPECT_FALSE(swapChain->TakeReadBack(second));
  EXPECT_TRUE(swapChain->StartReadBack()) << "a slot taken is free again";
  delete swapChain;
}

TEST_F(GpuTest, SwapChainPresentsToAWindow) {
  WindowDesc windowDesc;
  windowDesc.title = "gpu test";
  windowDesc.width = windowDesc.height = SIZE;
  HWND window = CreateAppWindow(windowDesc);
  ASSERT_NE(window, nullptr);
  SwapChainDesc desc;
  desc.BufferDesc.Width = desc.BufferDesc.Height = SIZE;
  desc.OutputWindow = window;
  SwapChain* swapChain = nullptr;
  ASSERT_TRUE(CreateSwapChain(_device, &desc, &swapChain));
  EXPECT_TRUE(swapChain->Present(1, 0));
  EXPECT_TRUE(swapChain->Present(0, 0));
  // The swap chain goes before the window it presents to.
  delete swapChain;
  DestroyWindow(window);
}

// ----------------------------------------------------------------------------------------------
TEST_F(GpuTest, RefusesWhatItCannotMake) {
  // One pointer serves all three refusals and is checked once at the end. The descriptions are one
  // with no size set, a dynamic buffer without CPU write access, and a constant buffer of 12
  // bytes, where D3D11 wants a multiple of 16.
  Buffer* buffer = nullptr;
  BufferDesc empty;
  EXPECT_FALSE(_device->CreateBuffer(&empty, nullptr, &buffer));
  BufferDesc dynamicNoCpu;
  dynamicNoCpu.ByteWidth = 16;
  dynamicNoCpu.Usage = D3D11_USAGE_DYNAMIC;
  EXPECT_FALSE(_device->CreateBuffer(&dynamicNoCpu, nullptr, &buffer));
  BufferDesc oddConstants;
  oddConstants.ByteWidth = 12;
  oddConstants.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  EXPECT_FALSE(_device->CreateBuffer(&oddConstants, nullptr, &buffer));
  EXPECT_EQ(buffer, nullptr);

  Texture2D* texture = nullptr;
  Texture2DDesc unknown;
  unknown.Width = unknown.Height = 4;
  // The format was left unset, so the size alone is not enough to make a texture.
  EXPECT_FALSE(_device->CreateTexture2D(&unknown, nullptr, &texture));
  EXPECT_EQ(texture, nullptr);

  // Three ways to fail: a valid container for the wrong stage, bytes that are no complete
  // container, and a vertex container whose GLSL does not compile.
  auto pixelBytes = Container(ShaderStage::Pixel, PS_COLOR);
  VertexShader* vs = nullptr;
  EXPECT_FALSE(_device->CreateVertexShader(pixelBytes.data(), pixelBytes.size(), nullptr, &vs));
  const uint8_t garbage[] = {'O', 'V', 'S', 'H', 1, 0, 0};
  EXPECT_FALSE(_device->CreateVertexShader(garbage, sizeof(garbage), nullptr, &vs));
  auto broken = Container(ShaderStage::Vertex, "#version 450\nvoid main() { nonsense; }\n");
  EXPECT_FALSE(_device->CreateVertexShader(broken.data(), broken.size(), nullptr, &vs));
  EXPECT_EQ(vs, nullptr);

  // A dynamic buffer does not map for plain writing, a default one not at all.
  Buffer* fixed = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, nullptr, 16);
  MappedSubresource mapped;
  // Discard mapping needs dynamic usage, which this buffer was not given. After the refusal pData
  // must be null, so a caller has no pointer to write through.
  EXPECT_FALSE(_context->Map(fixed, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
  EXPECT_EQ(mapped.pData, nullptr);
}

}  // namespace
}  // namespace kelv::gpu
