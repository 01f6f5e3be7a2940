// Glowing lines of constant width on screen: the geometry stage turns every line of a line list
// into a strip a few pixels wide, and the pixel stage lets its brightness fall off across it.

// The line's look: x = half width of a strip in pixels, y = brightness; z is the effect's own. The
// same block is bound for the pixel stage and, at b1, for the geometry stage.
cbuffer LineLook : register(b1) {
  float4 lineLook;
};

cbuffer LinePixel : register(b0) {
  float4 lineParams;
};

struct StripVertex {
  float4 pos : SV_Position;
  float2 glow : TEXCOORD0;  // x: -1 .. 1 across the strip, y: brightness by distance
};

// Appends the strip from a to b (clip space, both in front of the camera), halfWidth pixels to
// either side (at least half a pixel) on a target of size pixels. fadeA and fadeB are the
// brightness at either end.
void AppendWideLine(float4 a, float4 b, float fadeA, float fadeB, float halfWidth, float2 size,
                    inout TriangleStream<StripVertex> strip) {
  float2 halfDim = max(size * 0.5, float2(1.0, 1.0));
  float2 sa = a.xy / a.w * halfDim;
  float2 sb = b.xy / b.w * halfDim;
  float2 along = sb - sa;
  float len = length(along);
  along = len > 1e-4 ? along / len : float2(1.0, 0.0);
  float2 across = float2(-along.y, along.x) * max(halfWidth, 0.5) / halfDim;

  StripVertex v;
  v.pos = float4(a.xy + across * a.w, a.zw);
  v.glow = float2(1.0, fadeA);
  strip.Append(v);
  v.pos = float4(a.xy - across * a.w, a.zw);
  v.glow = float2(-1.0, fadeA);
  strip.Append(v);
  v.pos = float4(b.xy + across * b.w, b.zw);
  v.glow = float2(1.0, fadeB);
  strip.Append(v);
  v.pos = float4(b.xy - across * b.w, b.zw);
  v.glow = float2(-1.0, fadeB);
  strip.Append(v);
}
