#pragma once
// The geometry of the plexus ball: nested spherical shells of points pushed about by 3-D Perlin
// noise along a table of smoothed random directions, and for every point a row of all points in
// breadth-first order over the shell graph, which the line builder reads as its candidates.

#include <cstdint>
#include <memory>

#include "parser/settings.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr int32_t MAX_PLEXUS_POINTS = 16384;
constexpr int32_t DIRECTION_TABLE_SIZE = 1024;
constexpr int32_t MAX_SHELL_NEIGHBOURS = 6;

using DirectionTable = vec3[DIRECTION_TABLE_SIZE];

struct PlexusPoints {
  vec3 points[MAX_PLEXUS_POINTS];
  int32_t count = 0;
};

// Shells that fit: layers x slices x stacks points, with layers reduced so the total stays within
// MAX_PLEXUS_POINTS (0 layers when not even one shell fits, or a count is not positive).
SphereSettings FittingSphere(const SphereSettings& sphere);
inline int32_t PlexusPointCount(const SphereSettings& sphere) {
  const SphereSettings fit = FittingSphere(sphere);
  return fit.layers * fit.slices * fit.stacks;
}

// Random unit directions drawn from the uniform table at cursor (which advances by three per
// entry), then smoothed circularly with a box of fractional radius blurKernel: every entry is the
// mean of its 2R + 1 neighbours plus the fraction f of the next one on either side, over 2r + 1.
void FillDirectionTable(DirectionTable& table, float blurKernel, int32_t& cursor);

// The shells of the (fitting) sphere, outermost first, each point displaced along the direction
// table entry chosen by the noise at its position, by deform.noise_strength.
void UpdatePoints(PlexusPoints& out, const SphereSettings& sphere, const DeformSettings& deform,
                  const DirectionTable& directions);

// Up to six shell-graph neighbours of point idx, -1 after the last: previous and next slice
// (wrapping through the whole array), previous and next stack, inner and outer shell.
void ShellNeighbours(const SphereSettings& sphere, int32_t idx, int32_t (&neighbours)[MAX_SHELL_NEIGHBOURS]);

// n x n entries: row j lists every point in breadth-first order from j. The seen flags and the
// queue come from the scratch memory; when it cannot hold them every row is just j followed by -1.
// Null when n is 0 or the rows cannot be allocated.
std::unique_ptr<int32_t[]> BuildNeighbourRows(const SphereSettings& sphere);

// Angle of a rotation driven by a millisecond clock; a zero (or non-finite) divisor means no turn.
float RotationAngle(float clockMs, float msPerRadian);

// RotationX(ax) x RotationY(ay), row-vector convention.
Matrix PlexusWorld(float ax, float ay);

}  // namespace kelv
