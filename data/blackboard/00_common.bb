namespace demo
{
  float version = 1;
}
