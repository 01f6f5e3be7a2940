// Shared by the production's shaders: the four samplers every state set binds, and the vertex
// that the full-screen vertex shaders hand to pixel shaders.

// Bound in this order by every state set.
SamplerState PointClamp : register(s0);
SamplerState LinearClamp : register(s1);
SamplerState LinearWrap : register(s2);
SamplerState LinearBorder : register(s3);

// Output of VsQuad and VsMain; a full-screen pixel shader takes this struct (or just the
// TEXCOORD0 member) so its inputs line up with either vertex shader. uv (0, 0) is the top-left
// corner of the target.
struct QuadVertex {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

// uv in [0, 1] (y down) to clip space (y up), depth 0.
float4 UvToClip(float2 uv) {
  return float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
}
