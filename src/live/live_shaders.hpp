#pragma once
// Shaders compiled from their HLSL sources while the demo plays. The graphics system asks for each
// shader it loads (ShaderSource), which is compiled from data/shaders/<stem>.hlsl with the same
// compiler the build uses; every handle is remembered with the files its shader was made from, so a
// change to a source or to a file it includes recompiles exactly the shaders that use it and puts
// each new program behind the old handle.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/graphics.hpp"

namespace kelv {

class LiveShaders : public ShaderSource {
 public:
  // What one reload did: the sources whose shaders all got new programs, and one line per source
  // that was refused ("x.hlsl:12: error: ...").
  struct Outcome {
    std::vector<std::string> reloaded;  // file names within the folder
    std::vector<std::string> refusals;
  };

  explicit LiveShaders(std::string shaderFolder);

  bool Load(ObjectHandle handle, const std::string& stem, const std::string& entry,
            std::vector<char>& bytes) override;

  // Recompiles every shader made from one of these paths and replaces it behind its handles.
  // A source that does not compile keeps the old program, and its shaders stay made from the files
  // they were (a compile that stopped early misses includes). Paths no shader uses are ignored.
  Outcome Reload(const std::vector<std::string>& changed);

  // Whether any shader was made from this path (a source or an include).
  bool Uses(const std::string& path) const;

  // The path of a stem's source ("shaders/out/landscape.sky" -> <folder>/landscape.sky.hlsl); empty
  // for a stem outside shaders/out/.
  std::string SourceOf(const std::string& stem) const;

 private:
  struct Compiled {
    bool ok = false;
    std::string message;           // the compiler's first error line, folder names left out
    std::vector<char> bytes;
    std::vector<std::string> files;  // the source and everything it included
  };
  struct Shader {
    ObjectHandle handle;
    std::string source;
    std::string entry;
    std::vector<std::string> files;
  };

  Compiled Compile(const std::string& source, const std::string& entry, ObjectHandle::Type type) const;
  std::string ShortName(const std::string& path) const;

  std::string _folder;
  std::vector<Shader> _shaders;
};

}  // namespace kelv
