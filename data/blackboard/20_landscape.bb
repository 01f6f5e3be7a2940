namespace landscape
{
  float clearance = 14.0;
  float slowingDistance = 20.0;
  float spacing = 6.0;
  float spacingForce = 0.6;
  float sepScale = 1.0;
  vec3 sunDir = {0.55, 0.1, -0.8};
}
