// The intro's vertical blur of the background: the shared running box filter along columns.
#include "blur.hlsl"
