// What the context offers for looking at its work: observers told what each draw and dispatch
// wrote, GPU timestamps, and reading a texture back.

#include "gpu/context.hpp"

#include <vector>

#include "gpu/opengl.hpp"

namespace kelv::gpu {

// A draw's colour targets, or the textures a dispatch writes through its unordered-access views.
void DeviceContext::ReportWrites(PassWrites& writes) {
  if (writes.dispatch) {
    for (UnorderedAccessView* view : _unorderedAccessViews) {
      if (view) writes.targets[writes.count++] = view->_texture;
    }
  } else {
    for (uint32_t i = 0; i < _renderTargetCount; ++i) {
      if (_renderTargets[i]) writes.targets[writes.count++] = _renderTargets[i]->_texture;
    }
  }
  for (const auto& [id, observer] : _passObservers) observer(writes);
}

uint32_t DeviceContext::AddPassObserver(std::function<void(const PassWrites&)> observer) {
  _passObservers.emplace_back(_nextPassObserver, std::move(observer));
  return _nextPassObserver++;
}

void DeviceContext::RemovePassObserver(uint32_t id) {
  std::erase_if(_passObservers, [id](const auto& entry) { return entry.first == id; });
}

uint32_t DeviceContext::WriteTimestamp() {
  const GLuint query = QueueTimestamp(_freeTimestamps);
  _timestampScenes[query] = _scenesEnded;
  return query;
}

bool DeviceContext::ReadTimestamp(uint32_t query, uint64_t& nanoseconds, bool wait) {
  if (query == 0 || !glIsQuery(query)) return false;
  // Asking about a timestamp of the scene being recorded makes llvmpipe end that scene; the
  // context ends it itself, so that its fence is kept, and only when the answer is waited for.
  const auto scene = _timestampScenes.find(query);
  const bool inOpenScene = _sceneFences && scene != _timestampScenes.end() && scene->second == _scenesEnded;
  if (inOpenScene && !wait) return false;
  if (inOpenScene) EndScene();
  GLuint available = GL_FALSE;
  if (!wait) glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!wait && !available) return false;
  GLuint64 time = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &time);
  nanoseconds = time;
  _freeTimestamps.push_back(query);
  if (scene != _timestampScenes.end()) _timestampScenes.erase(scene);
  return true;
}

bool DeviceContext::ReadTexture(Texture2D* texture, std::vector<uint8_t>& rgba8) {
  const GlTextureFormat* format = texture ? TextureFormatOf(texture->_desc.Format) : nullptr;
  if (!format || format->depth || format->pixelFormat == GL_RED_INTEGER) return false;
  rgba8.resize(size_t(texture->_desc.Width) * texture->_desc.Height * 4);
  // Reading waits for the scenes drawing the texture; a conversion may draw scenes of its own.
  EndScene();
  glGetTextureImage(texture->_glTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rgba8.size()),
                    rgba8.data());
  EndScene();
  return !GlFailed();
}

bool DeviceContext::ReadTexture(Texture2D* texture, std::vector<float>& rgbaFloat) {
  const GlTextureFormat* format = texture ? TextureFormatOf(texture->_desc.Format) : nullptr;
  if (!format || format->depth || format->pixelFormat == GL_RED_INTEGER) return false;
  rgbaFloat.resize(size_t(texture->_desc.Width) * texture->_desc.Height * 4);
  EndScene();
  glGetTextureImage(texture->_glTexture, 0, GL_RGBA, GL_FLOAT,
                    GLsizei(rgbaFloat.size() * sizeof(float)), rgbaFloat.data());
  EndScene();
  return !GlFailed();
}

}  // namespace kelv::gpu
