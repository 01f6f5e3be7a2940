// Shared by the intro's and the credits' passes.

// Exposure, then the extended Reinhard curve, which maps minWhite (after exposure) to full white
// and compresses everything below it smoothly.
float3 ToneMap(float3 color, float exposure, float minWhite) {
  float3 c = max(color, 0.0) * exposure;
  float white = max(minWhite, 1e-3);
  return saturate(c * (1.0 + c / (white * white)) / (1.0 + c));
}

// The text layers are drawn with rectangles whose top edge is the smaller y, as on a page; read
// upside down, the pictures come out upright with y measured downwards from the middle.
float2 TextLayerUv(float2 uv) {
  return float2(uv.x, 1.0 - uv.y);
}
