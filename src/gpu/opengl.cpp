// Questions the layer asks the OpenGL driver: errors since the last check, the context's version
// and its extensions.

#include <cstring>

#include "gpu/opengl.hpp"

namespace kelv::gpu {

bool GlFailed() {
  bool failed = false;
  while (glGetError() != GL_NO_ERROR) failed = true;
  return failed;
}

int GlVersion() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
}

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

GLuint QueueTimestamp(std::vector<GLuint>& spare) {
  GLuint query = 0;
  if (spare.empty()) {
    glCreateQueries(GL_TIMESTAMP, 1, &query);
  } else {
    query = spare.back();
    spare.pop_back();
  }
  glQueryCounter(query, GL_TIMESTAMP);
  return query;
}

}  // namespace kelv::gpu
