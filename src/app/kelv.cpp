#include "app/kelv.hpp"

namespace kelv {

App* g_App = nullptr;

}  // namespace kelv
