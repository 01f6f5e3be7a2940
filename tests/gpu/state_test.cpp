#include "gpu/gpu_fixture.hpp"
