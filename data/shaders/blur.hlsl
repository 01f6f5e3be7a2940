// Separable blur building blocks: one thread filters one whole row (or column) of the image with
// a running box sum, so the cost per pixel does not grow with the radius.
//
// BoxBlurX       rows: target(x, y) = box of source along x
// BlurTranspose  rows, written transposed: target(y, x) = box of source along x
// BoxBlurY       columns: target(x, y) = box of source along y
// CopyTranspose  target(y, x) = source(x, y)
//
// width and height are those of the source image; reads beyond its edges repeat the edge texel.
// The radius may be fractional: the texels at distance floor(radius) + 1 then count with the
// fractional weight, so the blur grows smoothly with the radius.

cbuffer Blur : register(b0) {
  int width;
  int height;
  float radius;
};

Texture2D<float4> Source : register(t0);
RWTexture2D<float4> Target : register(u0);

// Beyond this the running sum needs no more taps to look smooth; it also bounds the loop.
static const float MAX_RADIUS = 1024.0;

float4 Fetch(int2 p) {
  return Source.Load(int3(clamp(p, int2(0, 0), int2(width - 1, height - 1)), 0));
}

// Box filter along the line start + i * step, i in [0, length).
void BoxLine(int2 start, int2 step, int length, bool transposed) {
  float r = clamp(radius, 0.0, MAX_RADIUS);
  int taps = int(floor(r));
  float edgeWeight = r - float(taps);
  float norm = 1.0 / (2.0 * r + 1.0);

  float4 sum = float4(0.0, 0.0, 0.0, 0.0);
  for (int k = -taps; k <= taps; ++k) sum += Fetch(start + k * step);

  for (int i = 0; i < length; ++i) {
    int2 p = start + i * step;
    float4 outer = Fetch(p + (taps + 1) * step);
    float4 value = (sum + edgeWeight * (Fetch(p - (taps + 1) * step) + outer)) * norm;
    if (transposed)
      Target[uint2(p.y, p.x)] = value;
    else
      Target[uint2(p)] = value;
    sum += outer - Fetch(p - taps * step);
  }
}

[numthreads(256, 1, 1)]
void BoxBlurX(uint3 id : SV_DispatchThreadID) {
  if (int(id.x) < height) BoxLine(int2(0, id.x), int2(1, 0), width, false);
}

[numthreads(256, 1, 1)]
void BlurTranspose(uint3 id : SV_DispatchThreadID) {
  if (int(id.x) < height) BoxLine(int2(0, id.x), int2(1, 0), width, true);
}

[numthreads(256, 1, 1)]
void BoxBlurY(uint3 id : SV_DispatchThreadID) {
  if (int(id.x) < width) BoxLine(int2(id.x, 0), int2(0, 1), height, false);
}

[numthreads(256, 1, 1)]
void CopyTranspose(uint3 id : SV_DispatchThreadID) {
  int y = int(id.x);
  if (y >= height) return;
  for (int x = 0; x < width; ++x) Target[uint2(y, x)] = Source.Load(int3(x, y, 0));
}
