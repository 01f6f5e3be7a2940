// Handles, tables, loaders and the render-target and depth pools, on tables that start empty.

#include "gpu/graphics/graphics_fixture.hpp"

namespace kelv::test {
namespace {

using TablesTest = GraphicsTest;

// The raw handle packs the stride from bit 20 up: 12 << 20 is 0x00C00000. The index is 0, so it
// adds nothing, and the 2 left in the low bits does not come from it.
TEST_F(TablesTest, FirstVertexBufferIsIndexZeroWithItsStrideInTheHandle) {
  FreshTables tables;
  GpuObjects objects;
  ASSERT_TRUE(objects.CreateDynamicVb(12, 12));
  EXPECT_EQ(objects._vb.Raw(), 0x00C00002u);
  EXPECT_EQ(objects._vb.Index(), 0u);
  BufferDesc desc;
  tables->GetBuffer(objects._vb)->GetDesc(&desc);
  EXPECT_EQ(desc.ByteWidth, 16u) << "sizes round up to 16 bytes";
  // The size stays as requested, 12, although the buffer behind it has 16 bytes, so the vertex
  // count is 12 / 12 = 1 and does not include the padding.
  EXPECT_EQ(objects._vbSize, 12u);
  EXPECT_EQ(objects._numVerts, 1);

  // GpuObjects creates through the global Graphics, which FreshTables has swapped, so this buffer
  // lands in the same table, one index after the first.
  GpuObjects second;
  ASSERT_TRUE(second.CreateDynamicVb(28 * 4, 28));
  EXPECT_EQ(second._vb, ObjectHandle(ObjectHandle::VertexBuffer, 1, 28));
}

// A stem missing from the archive whose file name lands on an entry that is not a pixel shader:
// the archive cannot tell a missing name from another entry, so this is how a load fails for sure.
std::string MissingPixelShaderStem() {
  // Tries numbered stems until one cannot load as a pixel shader. Either the archive gives no
  // file, or the entry it gives is no shader container or one of another stage.
  for (int i = 0; i < 1000; ++i) {
    const std::string stem = "shaders/out/missing" + std::to_string(i);
    std::vector<char> bytes;
    if (!RESOURCE_MANAGER.LoadFile((stem + "_PsMissing.pso").c_str(), &bytes)) return stem;
    ShaderContainer container;
    // The stage is looked at only once the container has been read.
    if (!ReadShaderContainer(bytes.data(), bytes.size(), container) || container.stage != ShaderStage::Pixel) {
      return stem;
    }
  }
  // All 1000 names landed on pixel shaders. The caller has to check for the empty stem.
  return {};
}

TEST_F(TablesTest, FailedPixelShaderLoadKeepsItsIndexReserved) {
  const std::string missing = MissingPixelShaderStem();
  ASSERT_FALSE(missing.empty());
  FreshTables tables;
  EXPECT_FALSE(tables->LoadPixelShaderFromFile(missing, "PsMissing"));
  EXPECT_TRUE(LogContains("[XX] _device->CreatePixelShader(buf.data(), buf.size(), NULL, &shader)"));
  // The failed load leaves the init sequence marked as failed, and without this reset that mark
  // could fail the valid load below.
  ResetInitSequence();

  const ObjectHandle next = tables->LoadPixelShaderFromFile("shaders/out/common", "PsCopy");
  // The failed load used up index 0, so the first good shader gets index 1 and slot 0 reads as
  // null.
  EXPECT_EQ(next, ObjectHandle(ObjectHandle::PixelShader, 1));
  EXPECT_NE(tables->GetPixelShader(next), nullptr);
  EXPECT_EQ(tables->GetPixelShader(ObjectHandle(ObjectHandle::PixelShader, 0)), nullptr);
}

// Each loader finds stem + "_" + entry + its extension, and makes a shader of its own stage.
TEST_F(TablesTest, LoadersReadTheFileOfTheirStage) {
  FreshTables tables;
  const ObjectHandle vs = tables->LoadVertexShaderFromFile("shaders/out/basic", "VsPosColor");
  const ObjectHandle ps = tables->LoadPixelShaderFromFile("shaders/out/basic", "PsPosColor");
  const ObjectHandle gs = tables->LoadGeometryShaderFromFile("shaders/out/intro.particle", "GsParticle");
  const ObjectHandle cs = tables->LoadComputeShaderFromFile("shaders/out/blur", "BoxBlurX");
  ASSERT_NE(tables->GetVertexShader(vs), nullptr);
  ASSERT_NE(tables->GetPixelShader(ps), nullptr);
  ASSERT_NE(tables->GetGeometryShader(gs), nullptr);
  ASSERT_NE(tables->GetComputeShader(cs), nullptr);
  // Index 0 although three shaders were loaded before it: each kind of object counts in its own
  // table.
  EXPECT_EQ(cs, ObjectHandle(ObjectHandle::ComputeShader, 0));

  std::vector<char> bytes;
  ASSERT_TRUE(RESOURCE_MANAGER.LoadFile("shaders/out/blur_BoxBlurX.cso", &bytes));
  ShaderContainer container;
  ASSERT_TRUE(ReadShaderContainer(bytes.data(), bytes.size(), container));
  EXPECT_EQ(container.stage, ShaderStage::Compute);
  EXPECT_TRUE(_log.empty());
}

TEST_F(TablesTest, RenderTargetPoolReusesOnlyFreeTargetsOfTheSameDescriptionAndFlags) {
  FreshTables tables;
  const Format hdr = DXGI_FORMAT_R16G16B16A16_FLOAT;
  const ObjectHandle first = tables->CreateRenderTarget(1280, 720, hdr, RT_READ_WRITE);
  const ObjectHandle second = tables->CreateRenderTarget(1280, 720, hdr, RT_READ_WRITE);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first, ObjectHandle(ObjectHandle::RenderTarget, 0));
  EXPECT_EQ(second, ObjectHandle(ObjectHandle::RenderTarget, 1));

  tables->ReleaseRenderTarget(first);
  // The second target is still in use, so only the released first one can match.
  EXPECT_EQ(tables->CreateRenderTarget(1280, 720, hdr, RT_READ_WRITE), first);

  // Flags 2 and 6 never share a target, even of equal size and format.
  const ObjectHandle readable = tables->CreateRenderTarget(64, 32, hdr, RT_SHADER_RESOURCE);
  // Released before the next request, so that a free target of equal size and format is there to
  // be refused. Otherwise a different handle would prove nothing.
  tables->ReleaseRenderTarget(readable);
  const ObjectHandle writable = tables->CreateRenderTarget(64, 32, hdr, RT_READ_WRITE);
  EXPECT_NE(writable, readable);
  // Indices 0 and 1 are the 1280x720 targets and 2 is the readable one, so a new target gets 3.
  EXPECT_EQ(writable.Index(), 3u);
  EXPECT_EQ(tables->GetRenderTarget(readable)->uav, nullptr);
  EXPECT_NE(tables->GetRenderTarget(writable)->uav, nullptr);
  // Neither a different size nor a different format takes the free one.
  EXPECT_NE(tables->CreateRenderTarget(64, 33, hdr, RT_SHADER_RESOURCE), readable);
  EXPECT_NE(tables->CreateRenderTarget(64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE), readable);
  // An exact match still gets the target, which shows it was free during the refusals above.
  EXPECT_EQ(tables->CreateRenderTarget(64, 32, hdr, RT_SHADER_RESOURCE), readable);

  tables->ReleaseRenderTarget(ObjectHandle{});  // names nothing
}

TEST_F(TablesTest, RenderTargetFlagsChooseViewsAndMips) {
  FreshTables tables;
  const ObjectHandle plain = tables->CreateRenderTarget(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
  const ObjectHandle mips = tables->CreateRenderTarget(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, RT_MIPS | RT_SHADER_RESOURCE);
  const RenderTargetRecord* p = tables->GetRenderTarget(plain);
  const RenderTargetRecord* m = tables->GetRenderTarget(mips);
  ASSERT_TRUE(p && m);
  EXPECT_EQ(p->srv, nullptr);
  EXPECT_EQ(p->desc.BindFlags, uint32_t(D3D11_BIND_RENDER_TARGET));
  EXPECT_EQ(p->desc.MipLevels, 1u);
  // Zero in the description asks for the full mip chain. The real count is kept on the texture.
  EXPECT_EQ(m->desc.MipLevels, 0u);
  EXPECT_EQ(m->desc.MiscFlags, uint32_t(D3D11_RESOURCE_MISC_GENERATE_MIPS));
  EXPECT_EQ(m->texture->_mipCount, 5u);  // 16, 8, 4, 2, 1
  EXPECT_NE(m->srv, nullptr);
  // A target without a shader view gives none, quietly.
  EXPECT_EQ(tables->GetShaderResourceView(plain), nullptr);
  EXPECT_TRUE(_log.empty());
}

TEST_F(TablesTest, DepthPoolReusesAnyFreeBufferWithEqualFlags) {
  FreshTables tables;
  const ObjectHandle depth = tables->CreateDepthStencil(64, 64, 0);
  const ObjectHandle readable = tables->CreateDepthStencil(64, 64, DS_SHADER_RESOURCE);
  ASSERT_TRUE(depth && readable);
  EXPECT_NE(depth, readable);
  // Indices 0 and 1 are both taken, so equal flags alone do not hand out a buffer in use.
  EXPECT_EQ(tables->CreateDepthStencil(64, 64, 0).Index(), 2u) << "the first is still in use";

  tables->ReleaseDepthStencil(depth);
  // A request for 32x16 gets the handle made for 64x64, so a caller cannot take the buffer's size
  // from what it asked for.
  EXPECT_EQ(tables->CreateDepthStencil(32, 16, 0), depth) << "size is not part of the key";
  tables->ReleaseDepthStencil(readable);
  EXPECT_EQ(tables->CreateDepthStencil(64, 64, DS_SHADER_RESOURCE), readable);

  const DepthStencilRecord* d = tables->GetDepthStencil(depth);
  const DepthStencilRecord* r = tables->GetDepthStencil(readable);
  EXPECT_EQ(d->desc.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
  // A typeless format lets the depth view and the shader view each read the same texture in a
  // format of its own.
  EXPECT_EQ(r->desc.Format, DXGI_FORMAT_R24G8_TYPELESS);
  EXPECT_EQ(r->srvDesc.Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);
  EXPECT_EQ(tables->GetShaderResourceView(depth), nullptr);
  EXPECT_NE(tables->GetShaderResourceView(readable), nullptr);
}

TEST_F(TablesTest, ShaderResourceViewOfABufferOrNothingIsLoggedAndNone) {
  FreshTables tables;
  GpuObjects objects;
  ASSERT_TRUE(objects.CreateDynamicVb(48, 12));
  for (const ObjectHandle handle : {objects._vb, ObjectHandle{}}) {
    // Cleared for each handle, so that the comparison below demands exactly one error per lookup.
    _log.clear();
    EXPECT_EQ(tables->GetShaderResourceView(handle), nullptr);
    EXPECT_EQ(Logged(Error), std::vector<std::string>{"Trying to set a non supported resource view type!"});
  }
}

// Equal descriptions are not shared: the second call with the same blend gets index 1. A caller
// that wants to reuse a state has to keep its handle.
TEST_F(TablesTest, StateObjectsTakeANewEntryEachCall) {
  FreshTables tables;
  const BlendDesc blend;
  EXPECT_EQ(tables->CreateBlendState(blend), ObjectHandle(ObjectHandle::BlendState, 0));
  EXPECT_EQ(tables->CreateBlendState(blend), ObjectHandle(ObjectHandle::BlendState, 1));
  EXPECT_EQ(tables->CreateSamplerState(SamplerDesc{}), ObjectHandle(ObjectHandle::SamplerState, 0));
}

}  // namespace
}  // namespace kelv::test
