// The credits' vertical glow: the shared running box filter along columns, the blur amount as
// its radius.
#include "blur.hlsl"
