# cmake -DSTAGE=dir "-DSOURCES=a;b;c" -P check_archive_names.cmake: fails, naming the file and the
# name, when a settings text or the code refers to an archive file that is not staged for packing.
# The archive cannot tell a name that was never packed (such a name reads another file), so a
# missing file is caught here, at build time.
set(missing "")
foreach(source ${SOURCES})
  file(READ ${source} text)
  # Files by name: "gfx/...", "config/...", "data/...", and whatever a loader is handed by name
  # (LoadFile("app.gb", ...), LoadTexture(...)).
  string(REGEX MATCHALL "\"(gfx|config|data)/[A-Za-z0-9_./-]+\"" names "${text}")
  string(REGEX MATCHALL "Load(File|Texture)\\(\"[A-Za-z0-9_./-]+\"" loaded "${text}")
  list(TRANSFORM loaded REPLACE "^Load(File|Texture)\\(" "")
  list(APPEND names ${loaded})
  list(REMOVE_DUPLICATES names)
  foreach(quoted ${names})
    string(REPLACE "\"" "" name "${quoted}")
    if(NOT EXISTS ${STAGE}/${name})
      string(APPEND missing "  ${name} (named in ${source})\n")
    endif()
  endforeach()
  # Shaders by stem and entry, whatever the loader: .VertexShader("shaders/out/stem", "Entry"),
  # LoadVertexShader("shaders/out/stem", "Entry", flags), LoadComputeShaderFromFile(...), ...
  string(REGEX MATCHALL "(Vertex|Pixel|Geometry|Compute)Shader[A-Za-z]*\\(\"shaders/out/[A-Za-z0-9_.]+\", \"[A-Za-z0-9_]+\""
         shaders "${text}")
  foreach(call ${shaders})
    string(REGEX REPLACE "^(Vertex|Pixel|Geometry|Compute)Shader[A-Za-z]*\\(\"(shaders/out/[A-Za-z0-9_.]+)\", \"([A-Za-z0-9_]+)\"$"
           "\\1;\\2;\\3" parts "${call}")
    list(GET parts 0 stage)
    list(GET parts 1 stem)
    list(GET parts 2 entry)
    if(stage STREQUAL "Vertex")
      set(extension vso)
    elseif(stage STREQUAL "Pixel")
      set(extension pso)
    elseif(stage STREQUAL "Geometry")
      set(extension gso)
    else()
      set(extension cso)
    endif()
    if(NOT EXISTS ${STAGE}/${stem}_${entry}.${extension})
      string(APPEND missing "  ${stem}_${entry}.${extension} (named in ${source})\n")
    endif()
  endforeach()
  # Any other mention of a stem, in a call this check cannot read: some entry of it must be staged.
  string(REGEX MATCHALL "\"shaders/out/[A-Za-z0-9_.]+\"" stems "${text}")
  list(REMOVE_DUPLICATES stems)
  foreach(quoted ${stems})
    string(REPLACE "\"" "" stem "${quoted}")
    file(GLOB entries ${STAGE}/${stem}_*.?so)
    if(NOT entries)
      string(APPEND missing "  ${stem}_*.?so: no entry of that stem (named in ${source})\n")
    endif()
  endforeach()
endforeach()
if(missing)
  message(FATAL_ERROR "resources.dat would not hold files that are named:\n${missing}")
endif()
