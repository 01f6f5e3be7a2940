// The production's two tone curves, both the extended Reinhard curve: the white level (after
// exposure) maps to full white and everything below it is compressed smoothly.

// On luminance: the colour is scaled by its mapped luminance over its luminance, so hues keep their
// balance as they brighten. minWhite is the luminance that becomes white.
float3 TonemapLuminance(float3 c, float minWhite) {
  float white2 = max(minWhite * minWhite, 1e-4);
  float l = dot(c, float3(0.2126, 0.7152, 0.0722));
  float mapped = l * (1.0 + l / white2) / (1.0 + l);
  return l > 1e-6 ? c * (mapped / l) : c;
}

// Per channel, exposure first; negative input counts as black, the result is clipped to 0 .. 1.
float3 TonemapChannels(float3 color, float exposure, float minWhite) {
  float3 c = max(color, 0.0) * exposure;
  float white = max(minWhite, 1e-3);
  return saturate(c * (1.0 + c / (white * white)) / (1.0 + c));
}
