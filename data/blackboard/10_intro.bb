namespace intro
{
  float textRight = 0.48;
  float textSize = 0.24;
  float newText0Pos = -0.5;
  float newText1Pos = -0.22;
  float newText2Pos = 0.06;
  expr text0Brightness = 'lfade_in(1, 3, t) * (1 - lfade_in(7, 9, t))';
  expr text1Brightness = 'lfade_in(4, 6, t) * (1 - lfade_in(10, 12, t))';
  expr text2Brightness = 'lfade_in(10, 13, t) * (1 - lfade_in(17.5, 19.5, t))';
  expr distortBrightness = '0.45 + 0.35 * sin(t * 1.7)';
}
