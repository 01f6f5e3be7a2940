namespace tunnel
{
  float radius = 150.0;
  int segments = 48;
  float ofsScale = 0.37;
  float lenScale = 0.07;
  float rScale = 0.0173;
  float rProb = 0.3;
  vec3 gravity = {0, -25, 0};
  float damping = 0.02;
  float windForce = 25.0;
  float forceSpeed = 0.7;
  float speed = 8.0;
  vec3 lineParams = {1.5, 1.0, 0.0};
  vec3 snakeLineParams = {2.0, 1.6, 1.0};
  float snakeParticleSize = 5.0;
  vec4 snakeParticleColor = {1.0, 0.55, 0.2, 0.9};
  float cloudParticleSize = 9.0;
  vec4 cloudParticleColor = {0.5, 0.8, 1.0, 0.6};
  float dirScale = 0.0;
  vec2 cameraParams = {0, 0};
}
