// How the passes of the intro and the credits read a layer of title pictures.

// The text layers are drawn with rectangles whose top edge is the smaller y, as on a page; read
// upside down, the pictures come out upright with y measured downwards from the middle.
float2 TextLayerUv(float2 uv) {
  return float2(uv.x, 1.0 - uv.y);
}
