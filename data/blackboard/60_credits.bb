namespace credits
{
  int numParticles = 3000;
  float particleSpeed = 60;
  float particleSpeedVar = 36;
  float particleAngleSpeed = 4;
  float particleAngleSpeedVar = 0.6;
  float particleFadeSpeed = 3;
  float particleFadeSpeedVar = 0.8;
  float angleVar = 0.5;
  float particleHeight = 60;
  float particleHeightVar = 18;
  float waveWidth = 620;
  float textLeft = -0.9;
  float textRight = 0.9;
  float textSize = 0.32;
  float textPos0 = -0.5;
  float textPos1 = 0.84;
}
