#pragma once
// The numeric toolkit the effects share: packed float vectors, a 4x4 matrix with the left-handed,
// row-vector conventions of the renderer (p' = p x M, translation in row 3, depth 0..1), a fast
// scalar sine/cosine, projection/view/rotation matrices, Catmull-Rom splines and 2-D gradient noise.
//
// Everything here is pure computation, or read-only after InitNoise at start-up, and may be used
// from any thread.

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv {

// Packed single-precision vectors: the element types of vertex buffers and constant-buffer fields.
struct vec2 {
  float x, y;
};
struct vec3 {
  float x, y, z;
};
struct vec4 {
  float x, y, z, w;
};
static_assert(sizeof(vec2) == 8 && sizeof(vec3) == 12 && sizeof(vec4) == 16);

// 4x4 floats, row-major; m[3] holds the translation. Written to constant buffers as it stands.
struct alignas(16) Matrix {
  float m[4][4];

  static Matrix Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
};
static_assert(sizeof(Matrix) == 64);

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;

// --- vector arithmetic --------------------------------------------------------------------------

inline vec2 operator+(vec2 a, vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline vec2 operator-(vec2 a, vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline vec2 operator-(vec2 a) { return {-a.x, -a.y}; }
inline vec2 operator*(vec2 a, float s) { return {a.x * s, a.y * s}; }
inline vec2 operator*(float s, vec2 a) { return a * s; }
inline vec2& operator+=(vec2& a, vec2 b) { return a = a + b; }
inline vec2& operator-=(vec2& a, vec2 b) { return a = a - b; }
inline vec2& operator*=(vec2& a, float s) { return a = a * s; }
inline float Dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(vec2 a) { return std::sqrt(Dot(a, a)); }

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(float s, vec3 a) { return a * s; }
inline vec3& operator+=(vec3& a, vec3 b) { return a = a + b; }
inline vec3& operator-=(vec3& a, vec3 b) { return a = a - b; }
inline vec3& operator*=(vec3& a, float s) { return a = a * s; }
inline float Dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 Cross(vec3 a, vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(vec3 a) { return std::sqrt(Dot(a, a)); }

inline vec4 operator+(vec4 a, vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline vec4 operator-(vec4 a, vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline vec4 operator-(vec4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline vec4 operator*(vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline vec4 operator*(float s, vec4 a) { return a * s; }
inline vec4& operator+=(vec4& a, vec4 b) { return a = a + b; }
inline vec4& operator-=(vec4& a, vec4 b) { return a = a - b; }
inline vec4& operator*=(vec4& a, float s) { return a = a * s; }
inline float Dot(vec4 a, vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Length(vec4 a) { return std::sqrt(Dot(a, a)); }

// Unit vector, or (0, 0, 0) when the length is not greater than 1e-7.
vec3 Normalize(vec3 v);

// A unit vector at right angles to v, built across v's two largest components.
vec3 Perpendicular(vec3 v);

// --- trigonometry and matrices ------------------------------------------------------------------

// Sine and cosine by one range reduction and two minimax polynomials (the renderer rebuilds
// projections with this every frame); matches the classic XMScalarSinCos to float precision.
void ScalarSinCos(float angle, float* sinOut, float* cosOut);

// Left-handed perspective projection to depth 0 (near) .. 1 (far).
Matrix PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ);

// View matrix of a camera at eye looking along direction; a zero direction gives zero axes.
Matrix LookToLH(vec3 eye, vec3 direction, vec3 up);

// View matrix of a camera at eye looking at focus.
inline Matrix LookAtLH(vec3 eye, vec3 focus, vec3 up) { return LookToLH(eye, focus - eye, up); }

// Roll about Z first, then pitch about X, then yaw about Y.
Matrix RotationRollPitchYaw(float pitch, float yaw, float roll);

// a x b: applying the result is applying a, then b.
Matrix Multiply(const Matrix& a, const Matrix& b);

// m with rows and columns swapped. The shaders read a constant-block matrix column by column, so
// the effects write their matrices transposed to keep the row-vector convention there too.
Matrix Transpose(const Matrix& m);

// v as a point (w = 1) through m, divided by the resulting w.
vec3 TransformCoord(vec3 v, const Matrix& m);

// --- curves and noise ---------------------------------------------------------------------------

// Catmull-Rom curve through control points spaced _step apart in the parameter; the end points are
// repeated, so the curve passes through every point and extrapolates beyond the ends.
struct CardinalSpline {
  std::vector<vec3> _points;
  float _step = 1.0f;

  // The point at parameter t; (0, 0, 0) for a spline without points.
  vec3 Interpolate(float t) const;
};

// The noise unit's gradients and permutation, drawn from the uniform random table.
struct NoiseTables {
  vec2 gradient[256];
  int32_t perm[256];
};

// Fills the noise tables from the noise unit's own cursor; called once during start-up. The cursor
// is never rewound, so a second call draws different tables.
void InitNoise();

// The tables InitNoise filled (all zero before it runs).
const NoiseTables& GetNoiseTables();

// 2-D gradient noise: 0 at integer lattice points, about -0.7 .. 0.7, period 256 in x and y.
float Noise2(float x, float y);

}  // namespace kelv
