#pragma once
// Vertex-array names that come back. Asked to (force_gl_names_reuse, gpu_fixture.hpp), Mesa hands
// a freed buffer, texture, sampler or program name out again, as most drivers do unasked; its
// vertex-array names it never gives out twice. While one of these lives, the layer's vertex-array
// calls go through a table of names of its own, which hands out the lowest free name, over Mesa's:
// a vertex array made after one is deleted gets the deleted one's name. libepoxy calls OpenGL
// through pointers, which are swapped for the time being. Names made before it pass through. Made
// while a context is current.

#include <epoxy/gl.h>

#include <map>

namespace kelv::gpu {

class ReusedVertexArrayNames {
 public:
  ReusedVertexArrayNames() {
    ResolveEach();
    Saved() = Current();
    epoxy_glCreateVertexArrays = [](GLsizei n, GLuint* arrays) {
      for (GLsizei i = 0; i < n; ++i) {
        GLuint name = FIRST;
        while (Names().contains(name)) ++name;
        Saved().create(1, &Names()[name]);
        arrays[i] = name;
      }
    };
    epoxy_glDeleteVertexArrays = [](GLsizei n, const GLuint* arrays) {
      for (GLsizei i = 0; i < n; ++i) {
        const GLuint mesa = Mesa(arrays[i]);
        Saved().remove(1, &mesa);
        Names().erase(arrays[i]);
      }
    };
    epoxy_glBindVertexArray = [](GLuint array) { Saved().bind(Mesa(array)); };
    epoxy_glVertexArrayVertexBuffer = [](GLuint array, GLuint slot, GLuint buffer, GLintptr offset, GLsizei stride) {
      Saved().vertexBuffer(Mesa(array), slot, buffer, offset, stride);
    };
    epoxy_glVertexArrayElementBuffer = [](GLuint array, GLuint buffer) { Saved().elementBuffer(Mesa(array), buffer); };
    epoxy_glEnableVertexArrayAttrib = [](GLuint array, GLuint index) { Saved().enable(Mesa(array), index); };
    epoxy_glVertexArrayAttribFormat = [](GLuint array, GLuint index, GLint size, GLenum type, GLboolean normalized,
                                         GLuint offset) {
      Saved().format(Mesa(array), index, size, type, normalized, offset);
    };
    epoxy_glVertexArrayAttribIFormat = [](GLuint array, GLuint index, GLint size, GLenum type, GLuint offset) {
      Saved().integerFormat(Mesa(array), index, size, type, offset);
    };
    epoxy_glVertexArrayAttribBinding = [](GLuint array, GLuint index, GLuint slot) {
      Saved().binding(Mesa(array), index, slot);
    };
    epoxy_glVertexArrayBindingDivisor = [](GLuint array, GLuint slot, GLuint divisor) {
      Saved().divisor(Mesa(array), slot, divisor);
    };
  }
  ~ReusedVertexArrayNames() {
    const Functions& saved = Saved();
    epoxy_glCreateVertexArrays = saved.create;
    epoxy_glDeleteVertexArrays = saved.remove;
    epoxy_glBindVertexArray = saved.bind;
    epoxy_glVertexArrayVertexBuffer = saved.vertexBuffer;
    epoxy_glVertexArrayElementBuffer = saved.elementBuffer;
    epoxy_glEnableVertexArrayAttrib = saved.enable;
    epoxy_glVertexArrayAttribFormat = saved.format;
    epoxy_glVertexArrayAttribIFormat = saved.integerFormat;
    epoxy_glVertexArrayAttribBinding = saved.binding;
    epoxy_glVertexArrayBindingDivisor = saved.divisor;
    Names().clear();
  }
  ReusedVertexArrayNames(const ReusedVertexArrayNames&) = delete;
  ReusedVertexArrayNames& operator=(const ReusedVertexArrayNames&) = delete;

 private:
  // Above any name Mesa gives a test, so the two kinds cannot be taken for each other.
  static constexpr GLuint FIRST = 1'000'000;

  struct Functions {
    PFNGLCREATEVERTEXARRAYSPROC create;
    PFNGLDELETEVERTEXARRAYSPROC remove;
    PFNGLBINDVERTEXARRAYPROC bind;
    PFNGLVERTEXARRAYVERTEXBUFFERPROC vertexBuffer;
    PFNGLVERTEXARRAYELEMENTBUFFERPROC elementBuffer;
    PFNGLENABLEVERTEXARRAYATTRIBPROC enable;
    PFNGLVERTEXARRAYATTRIBFORMATPROC format;
    PFNGLVERTEXARRAYATTRIBIFORMATPROC integerFormat;
    PFNGLVERTEXARRAYATTRIBBINDINGPROC binding;
    PFNGLVERTEXARRAYBINDINGDIVISORPROC divisor;
  };
  // libepoxy's pointers start at stubs that look the function up at the first call and put it in
  // the pointer, unless the pointer no longer holds the stub: then the stub calls the pointer. So
  // each is called once before it is swapped out, on a vertex array of its own.
  static void ResolveEach() {
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    glEnableVertexArrayAttrib(array, 0);
    glVertexArrayAttribFormat(array, 0, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribIFormat(array, 1, 1, GL_INT, 0);
    glVertexArrayAttribBinding(array, 0, 0);
    glVertexArrayBindingDivisor(array, 0, 0);
    glVertexArrayVertexBuffer(array, 0, 0, 0, 16);
    glVertexArrayElementBuffer(array, 0);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    glBindVertexArray(array);
    glBindVertexArray(GLuint(bound));
    glDeleteVertexArrays(1, &array);
  }
  static Functions Current() {
    return {epoxy_glCreateVertexArrays,       epoxy_glDeleteVertexArrays,       epoxy_glBindVertexArray,
            epoxy_glVertexArrayVertexBuffer,  epoxy_glVertexArrayElementBuffer, epoxy_glEnableVertexArrayAttrib,
            epoxy_glVertexArrayAttribFormat,  epoxy_glVertexArrayAttribIFormat, epoxy_glVertexArrayAttribBinding,
            epoxy_glVertexArrayBindingDivisor};
  }
  // The swapped-in functions are plain function pointers, so what they use is reached statically;
  // one of these lives at a time. Saved: the functions swapped out.
  static Functions& Saved() {
    static Functions saved;
    return saved;
  }
  static std::map<GLuint, GLuint>& Names() {  // the layer's name -> Mesa's
    static std::map<GLuint, GLuint> names;
    return names;
  }
  static GLuint Mesa(GLuint name) {
    const auto found = Names().find(name);
    return found == Names().end() ? name : found->second;
  }
};

}  // namespace kelv::gpu
