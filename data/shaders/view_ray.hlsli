// The view ray of a full-screen sky pass: the direction through a pixel of a camera at eye looking
// at target, with the cameras' 60 degree vertical field of view.

static const float TAN_HALF_FOV = 0.57735;

// uv (0, 0) is the top-left corner of the target; size is the target's size in pixels. A camera
// looking at itself looks along +z.
float3 ViewRay(float2 uv, float3 eye, float3 target, float2 size) {
  float3 forward = target - eye;
  forward = dot(forward, forward) > 1e-8 ? normalize(forward) : float3(0.0, 0.0, 1.0);
  float3 up = abs(forward.y) < 0.999 ? float3(0.0, 1.0, 0.0) : float3(0.0, 0.0, 1.0);
  float3 right = normalize(cross(up, forward));
  up = cross(forward, right);
  float aspect = size.y > 0.0 ? size.x / size.y : 1.0;
  float2 ndc = float2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0) * float2(aspect, 1.0) * TAN_HALF_FOV;
  return normalize(forward + ndc.x * right + ndc.y * up);
}
