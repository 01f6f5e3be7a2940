// Weighted blended transparency for the split: every translucent surface adds its premultiplied
// colour, scaled by a weight that favours what is near the camera, to the accumulation target,
// and multiplies the revealage target by (1 - alpha). The composite divides the sum by the summed
// weights, which needs no sorting. Included by the sky, mesh and particle shaders; no entries here.

// The sun the sky, the glass and the composite agree on: far away, up and toward +z.
static const float3 SUN_DIR = float3(0.0, 0.19611614, 0.98058068);

struct WeightedOutput {
  float4 accum : SV_Target0;      // (colour * alpha, alpha) * weight, added
  float4 revealage : SV_Target1;  // alpha; the target keeps the product of (1 - alpha)
};

// Near surfaces weigh more; the bounds keep a pile of layers within half-float range.
WeightedOutput WeightedBlend(float3 colour, float alpha, float viewDepth) {
  float z = max(viewDepth, 1.0);
  float weight = alpha * clamp(10.0 / (1e-5 + pow(z / 10.0, 2.0) + pow(z / 300.0, 6.0)), 1e-2, 300.0);
  WeightedOutput o;
  o.accum = float4(colour * alpha, alpha) * weight;
  o.revealage = float4(alpha, alpha, alpha, alpha);
  return o;
}
