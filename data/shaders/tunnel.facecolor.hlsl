// The tunnel's panels: quads between two neighbouring rings, lit from the camera like a headlamp,
// darker with distance, with a thin bright rim along the quad's edges so the strips read as
// plates set into the line web.
#include "common.hlsli"

cbuffer FaceVertex : register(b0) {
  float4x4 view;      // stored transposed, used with row vectors
  float4x4 viewProj;  // stored transposed
  float pad;
};

cbuffer FacePixel : register(b0) {
  float3 cameraPos;
};

static const float FOG_DISTANCE = 1900.0;  // the far plane is 2000: fade out before it

struct FaceVertex {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
};

struct FacePixel {
  float4 pos : SV_Position;
  float3 world : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float2 quad : TEXCOORD2;  // x around the ring, y along the path, 0..1 across the quad
};

FaceVertex VsFace(float3 position : POSITION) {
  FaceVertex v;
  v.world = position;
  v.pos = mul(float4(position, 1.0), viewProj);
  return v;
}

// A quad arrives as two triangles: (outer k, inner k, outer k+1) and (outer k+1, inner k,
// inner k+1), "outer" being the ring further along the path. The first has its vertices 0 and 2
// on one ring, the second its vertices 1 and 2; that tells the quad coordinates of each corner.
[maxvertexcount(3)]
void GsFace(triangle FaceVertex input[3], inout TriangleStream<FacePixel> stream) {
  float3 across = cross(input[1].world - input[0].world, input[2].world - input[0].world);
  float area = length(across);
  float3 normal = area > 1e-6 ? across / area : float3(0.0, 0.0, 1.0);
  bool first = abs(input[0].world.z - input[2].world.z) <= abs(input[1].world.z - input[2].world.z);
  float2 corners[3];
  if (first) {
    corners[0] = float2(0.0, 1.0);
    corners[1] = float2(0.0, 0.0);
    corners[2] = float2(1.0, 1.0);
  } else {
    corners[0] = float2(1.0, 1.0);
    corners[1] = float2(0.0, 0.0);
    corners[2] = float2(1.0, 0.0);
  }
  for (int i = 0; i < 3; ++i) {
    FacePixel v;
    v.pos = input[i].pos;
    v.world = input[i].world;
    v.normal = normal;
    v.quad = corners[i];
    stream.Append(v);
  }
  stream.RestartStrip();
}

float4 PsFace(FacePixel v) : SV_Target {
  float3 toCamera = cameraPos - v.world;
  float distance = length(toCamera);
  float facing = abs(dot(normalize(v.normal), toCamera / max(distance, 1e-3)));
  float fog = saturate(1.0 - distance / FOG_DISTANCE);
  fog *= fog;

  float2 edge2 = min(v.quad, 1.0 - v.quad);
  float edge = min(edge2.x, edge2.y);
  float rim = 1.0 - smoothstep(0.0, 0.08, edge);

  float3 plate = float3(0.05, 0.07, 0.12) + float3(0.18, 0.22, 0.32) * facing;
  float3 colour = plate + float3(0.5, 0.8, 1.6) * rim;
  return float4(colour * fog, 1.0);
}
