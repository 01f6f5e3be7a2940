namespace plexus
{
  float base = 40.0;
  float scale = 160.0;
  vec3 plexusCamPos = {0, 150, -1350};
  vec3 plexusCamLookAt = {0, 0, 0};
  float rotXDivisor = 9000.0;
  float rotYDivisor = 5000.0;
  vec3 greetsCamPos = {40, -30, -160};
  vec3 greetsCamLookAt = {0, 0, 295};
  vec3 lineParams = {1.6, 1.2, 900.0};
}
