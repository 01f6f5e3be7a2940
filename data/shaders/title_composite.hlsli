// The composite block of the intro and the credits (TitleCompositeConstants on the C++ side) and
// the tone curve it sets.
#include "tonemap.hlsli"

// The tone curve's exposure and white level, the level the layers were cleared to, then the
// effect's times.
cbuffer Composite : register(b0) {
  float exposure;
  float minWhite;
  float clearLevel;
  float compositePad0;
  float localTime;
  float globalTime;
  float2 compositePad1;
};
