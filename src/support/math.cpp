#include "support/math.hpp"

#include <algorithm>

#include "support/random.hpp"

namespace kelv {

namespace {

// Divides by the length as it stands: a zero vector stays zero, an infinite length gives NaNs (the
// view matrix then shows the fault instead of hiding it).
vec3 NormalizeExact(vec3 v) {
  const float length = Length(v);
  if (!(length > 0.0f)) return {0, 0, 0};
  if (std::isinf(length)) return {NAN, NAN, NAN};
  return {v.x / length, v.y / length, v.z / length};
}

NoiseTables s_noise;
int32_t s_noiseCursor = 0;  // the noise unit's own cursor into the uniform table

}  // namespace

vec3 Normalize(vec3 v) {
  const float length = Length(v);
  if (!(length > 1e-7f)) return {0, 0, 0};
  return {v.x / length, v.y / length, v.z / length};
}

vec3 Perpendicular(vec3 v) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  vec3 u;
  if (!(ax > ay || ax > az)) {
    u = {0, -v.z, v.y};  // x is the smallest component
  } else if (ax < ay || ay > az) {
    u = {-v.y, v.x, 0};  // z is the smallest
  } else {
    u = {-v.z, 0, v.x};  // y is the smallest; a y/z tie lands here
  }
  return Normalize(u);
}

void ScalarSinCos(float angle, float* sinOut, float* cosOut) {
  // Reduce to [-pi, pi] by the nearest whole number of turns (halves away from zero). Past the int
  // range the turns are already whole at float precision and are kept as they are (an int would
  // wrap); the reduction loses all precision there, as the polynomials' reference does. NaN and
  // infinity come out as NaN.
  float turns = angle * 0.15915494f;
  turns = angle >= 0.0f ? turns + 0.5f : turns - 0.5f;
  if (std::fabs(turns) < 2147483648.0f) turns = float(int32_t(turns));
  float x = angle - TWO_PI * turns;

  // Reflect into [-pi/2, pi/2], where the polynomials hold; cosine changes sign there.
  float sign = 1.0f;
  if (x > HALF_PI) {
    x = PI - x;
    sign = -1.0f;
  } else if (x < -HALF_PI) {
    x = -PI - x;
    sign = -1.0f;
  }

  const float y = x * x;
  *sinOut = x * (1.0f + y * (-0.16666667f +
                             y * (0.008333331f + y * (-0.00019840874f + y * (2.7525562e-6f + y * -2.3889859e-8f)))));
  *cosOut = sign * (1.0f + y * (-0.5f + y * (0.041666638f +
                                             y * (-0.0013888378f + y * (2.4760495e-5f + y * -2.6051615e-7f)))));
}

Matrix PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ) {
  float s, c;
  ScalarSinCos(fovY * 0.5f, &s, &c);
  const float h = c / s;
  const float w = h / aspect;
  const float r = farZ / (farZ - nearZ);
  return {{{w, 0, 0, 0}, {0, h, 0, 0}, {0, 0, r, 1}, {0, 0, -r * nearZ, 0}}};
}

Matrix LookToLH(vec3 eye, vec3 direction, vec3 up) {
  const vec3 z = NormalizeExact(direction);
  const vec3 x = NormalizeExact(Cross(up, z));
  const vec3 y = Cross(z, x);
  return {{{x.x, y.x, z.x, 0},
           {x.y, y.y, z.y, 0},
           {x.z, y.z, z.z, 0},
           {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

Matrix RotationRollPitchYaw(float pitch, float yaw, float roll) {
  // Rz(roll) x Rx(pitch) x Ry(yaw) multiplied out.
  float sp, cp, sy, cy, sr, cr;
  ScalarSinCos(pitch, &sp, &cp);
  ScalarSinCos(yaw, &sy, &cy);
  ScalarSinCos(roll, &sr, &cr);
  return {{{cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0},
           {cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0},
           {cp * sy, -sp, cp * cy, 0},
           {0, 0, 0, 1}}};
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix result;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      result.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return result;
}

Matrix Transpose(const Matrix& m) {
  Matrix t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[i][j] = m.m[j][i];
  return t;
}

vec3 TransformCoord(vec3 v, const Matrix& m) {
  float t[4];
  for (int j = 0; j < 4; ++j) t[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
  return {t[0] / t[3], t[1] / t[3], t[2] / t[3]};
}

vec3 CardinalSpline::Interpolate(float t) const {
  const int32_t n = int32_t(_points.size());
  if (n == 0) return {0, 0, 0};

  // Segment b and the fraction u within it. Segments beyond either end all clamp to the end
  // points, so b is clamped to [-2, n + 1] before the integer conversion (which a NaN or a huge t
  // would otherwise overflow); u keeps the true fraction.
  const float f = t / _step;
  const float whole = std::trunc(f);
  const float u = f - whole;
  const int32_t b = whole > float(n + 1) ? n + 1 : whole >= -2.0f ? int32_t(whole) : -2;
  const auto at = [&](int32_t i) { return _points[std::clamp(i, 0, n - 1)]; };
  const vec3 p0 = at(b - 1), p1 = at(b), p2 = at(b + 1), p3 = at(b + 2);

  const float u2 = u * u, u3 = u2 * u;
  const float h00 = 2 * u3 - 3 * u2 + 1;
  const float h01 = 3 * u2 - 2 * u3;
  const float h10 = u3 - 2 * u2 + u;
  const float h11 = u3 - u2;
  return p1 * h00 + p2 * h01 + (p2 - p0) * 0.5f * h10 + (p3 - p1) * 0.5f * h11;
}

void InitNoise() {
  const RandomTables& random = Random();
  for (int32_t g = 0; g < 256; ++g) {
    const float a = DrawRandom(random.uniform, s_noiseCursor) * 2 - 1;
    const float b = DrawRandom(random.uniform, s_noiseCursor) * 2 - 1;
    const float l = std::sqrt(a * a + b * b);
    s_noise.gradient[g] = l != 0.0f ? vec2{b / l, a / l} : vec2{0, 0};
  }
  for (int32_t i = 0; i < 256; ++i) s_noise.perm[i] = i;
  for (int32_t i = 0; i < 255; ++i) {
    const float u = DrawRandom(random.uniform, s_noiseCursor);
    const int32_t j = int32_t(float(255 - (i + 1)) * u + float(i + 1));
    std::swap(s_noise.perm[i], s_noise.perm[std::min(j, 255)]);
  }
}

const NoiseTables& GetNoiseTables() { return s_noise; }

namespace {

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The lattice cell of a coordinate, modulo 256 (all the noise uses). Floats past the int range are
// whole multiples of 256.
uint32_t LatticeCell(float floored) {
  return std::fabs(floored) < 2147483648.0f ? uint32_t(int32_t(floored)) & 255u : 0u;
}

}  // namespace

float Noise2(float x, float y) {
  const float floorX = std::floor(x), floorY = std::floor(y);
  const uint32_t X = LatticeCell(floorX), Y = LatticeCell(floorY);
  const float fx = x - floorX, fy = y - floorY;

  const int32_t* perm = s_noise.perm;
  const uint32_t h0 = uint32_t(perm[X]), h1 = uint32_t(perm[(X + 1) & 255]);
  const vec2 g00 = s_noise.gradient[perm[(Y + h0) & 255]];
  const vec2 g10 = s_noise.gradient[perm[(Y + h1) & 255]];
  const vec2 g01 = s_noise.gradient[perm[(Y + 1 + h0) & 255]];
  const vec2 g11 = s_noise.gradient[perm[(Y + 1 + h1) & 255]];

  const float u = Fade(fx), v = Fade(fy);
  const float d00 = Dot(g00, {fx, fy});
  const float d10 = Dot(g10, {fx - 1, fy});
  const float d01 = Dot(g01, {fx, fy - 1});
  const float d11 = Dot(g11, {fx - 1, fy - 1});
  return (d10 * u + d00 * (1 - u)) * (1 - v) + (d11 * u + d01 * (1 - u)) * v;
}

}  // namespace kelv
