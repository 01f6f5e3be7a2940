#pragma once
// The application: start-up in a fixed order, the main loop, shutdown.

#include <string>

#include "app/input.hpp"

namespace kelv {

class App {
 public:
  std::string _appRoot;  // absolute directory holding "resources.dat"; empty until found
  InputState _input;
};

// The one App of the process; null before it is constructed (and in tests that need none).
extern App* g_App;

}  // namespace kelv
