namespace split
{
  float speedMean = 0.8;
  float speedVar = 0.1;
  float camOffsetY = 20.0;
  float camSpeedY = 8.0;
  float camRotTime = 20.0;
  float camStartRadius = 70.0;
  float camEndRadius = 35.0;
  float camRotSpeed = 0.15;
  float camTargetJitter = 8.0;
  float camTargetJitterSpeed = 0.5;
}
