/*
 * Looks for NaN and infinity in the floating-point targets of a pass and logs the first pass that
 * has one. Watch reads each target back into _texels, which is reused between calls, and stops at
 * the first target with a bad component. _failedPasses is both the result and the switch that
 * limits the log to one message.
 */
#include "graphics/finite_check.hpp"

#include <cmath>

#include "core/log.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

namespace {

const char* FloatFormatName(Format format) {
  switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return "R32G32B32A32_FLOAT";
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return "R16G16B16A16_FLOAT";
    case DXGI_FORMAT_R32G32_FLOAT: return "R32G32_FLOAT";
    case DXGI_FORMAT_R11G11B10_FLOAT: return "R11G11B10_FLOAT";
    case DXGI_FORMAT_R32_FLOAT: return "R32_FLOAT";
    case DXGI_FORMAT_R16_FLOAT: return "R16_FLOAT";
    default: return nullptr;  // not a floating-point colour format: it cannot hold NaN
  }
}

}  // namespace

void FiniteCheck::Watch(const gpu::PassWrites& writes) {
  for (uint32_t t = 0; t < writes.count; ++t) {
    Texture2D* texture = writes.targets[t];
    const char* format = FloatFormatName(texture->_desc.Format);
    // A target with another format, or one that cannot be read back, is passed over and not
    // counted.
    if (format == nullptr || !_context->ReadTexture(texture, _texels)) continue;
    // Gives the index of the first bad float, or the size of _texels when there is none.
    const size_t bad = [&] {
      for (size_t i = 0; i < _texels.size(); ++i) {
        if (!std::isfinite(_texels[i])) return i;
      }
      return _texels.size();
    }();
    if (bad == _texels.size()) continue;

    if (++_failedPasses == 1) {
      const uint32_t width = texture->_desc.Width;
      // _texels holds four floats per texel, row by row. With a width of 100, a bad float at 1234
      // belongs to texel 308, which is reported as (8, 3).
      const size_t texel = bad / 4;
      const float* rgba = &_texels[texel * 4];
      const std::string target = g_Graphics ? g_Graphics->DescribeTexture(texture) : "a target";
      const std::string shader = g_Graphics ? g_Graphics->DescribeShader(writes.shader) : "a shader";
      LOG_WARN << "non-finite value written by effect " << _effect << " at demo time " << _demoSeconds
               << " s: pass " << shader << " into " << target << " (colour output " << t << ", " << format
               << ") at texel (" << texel % width << ", " << texel / width << ") = (" << rgba[0] << ", "
               << rgba[1] << ", " << rgba[2] << ", " << rgba[3] << ")";
    }
    return;  // one pass counts once, however many of its targets are bad
  }
}

}  // namespace kelv
