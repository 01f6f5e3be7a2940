/*
 * Checks that software renderers are told apart by their renderer string and then placed behind
 * the hardware adapters.
 */
#include <gtest/gtest.h>

#include "gpu/adapters.hpp"

namespace kelv::gpu {
namespace {

// The Radeon string also contains "LLVM", so that word alone must not mark a renderer as software.
TEST(Display, SoftwareRenderers) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3070/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(Display, SoftwareAdaptersGoBehindTheOthersInOrder) {
  std::vector<GraphicsAdapter> adapters = {
      {"llvmpipe", true, true, {}}, {"gpu A", false, true, {}}, {"softpipe", true, false, {}}, {"gpu B", false, true, {}}};
  MoveSoftwareAdaptersBack(adapters);
  // Both groups keep their input order, A before B and llvmpipe before softpipe, so a reordering
  // that shuffles equal adapters can fail here.
  const char* expected[] = {"gpu A", "gpu B", "llvmpipe", "softpipe"};
  ASSERT_EQ(adapters.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(adapters[i].description, expected[i]);

  std::vector<GraphicsAdapter> alone = {{"llvmpipe", true, true, {}}};
  MoveSoftwareAdaptersBack(alone);
  EXPECT_EQ(alone[0].description, "llvmpipe");  // the only adapter stays the one used
}

}  // namespace
}  // namespace kelv::gpu
