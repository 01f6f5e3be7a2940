# Shared build settings: warnings, sanitizers, source-relative __FILE__, the one-library-per-folder
# rule, the order the libraries depend in, and the choice of platform backends.

set(ORVANE_WARNINGS -Wall -Wextra)
if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=${ORVANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORVANE_SANITIZE})
endif()
if(ORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Log lines and start-up failure reports name files relative to the repository.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The program's libraries, bottom to top: one folder of src/ each. A library uses only those below
# it; cmake/check_include_direction.cmake holds every include to that (a test runs it).
set(ORVANE_LIBRARY_ORDER core support shader_format shader_compiler platform gpu resources parser
    blackboard sync graphics engine effects live overlay capture app)

# Platform backends: a file `<name>_<tag>.cpp` beside `<name>.hpp` in src/platform or src/gpu
# implements that header for the system its tag names. Each target system builds its own tags.
set(ORVANE_BACKENDS_LINUX sdl gtk linux)
set(ORVANE_BACKENDS_WINDOWS win32)
if(WIN32)
  set(ORVANE_BACKENDS_BUILT ${ORVANE_BACKENDS_WINDOWS})
else()
  set(ORVANE_BACKENDS_BUILT ${ORVANE_BACKENDS_LINUX})
endif()

# orvane_backend_tag(FILE OUT): the backend tag of a source file, or empty for a file every system
# builds. Stops the configuration on a backend whose tag no system builds (a new `_x11.cpp`, say).
function(orvane_backend_tag file out)
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(dir ${file} DIRECTORY)
  set(tag "")
  if(stem MATCHES "^(.+)_([a-z0-9]+)$")
    set(implemented ${CMAKE_MATCH_1})
    set(suffix ${CMAKE_MATCH_2})
    if(suffix IN_LIST ORVANE_BACKENDS_LINUX OR suffix IN_LIST ORVANE_BACKENDS_WINDOWS)
      set(tag ${suffix})
    elseif(EXISTS ${dir}/${implemented}.hpp AND dir MATCHES "/src/(platform|gpu)(/|$)")
      message(FATAL_ERROR "${file}: a backend of ${implemented}.hpp for '${suffix}', which no target "
                          "system builds (Linux: ${ORVANE_BACKENDS_LINUX}; Windows: ${ORVANE_BACKENDS_WINDOWS})")
    endif()
  endif()
  set(${out} "${tag}" PARENT_SCOPE)
endfunction()

# orvane_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder and its
# subfolders, the target system's backends only. DEPS are libraries below it.
function(orvane_library name)
  file(GLOB_RECURSE candidates CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  foreach(file ${candidates})
    if(file MATCHES "/main\\.cpp$")  # a folder's main.cpp belongs to its executable
      continue()
    endif()
    orvane_backend_tag(${file} tag)
    if("${tag}" STREQUAL "" OR tag IN_LIST ORVANE_BACKENDS_BUILT)
      list(APPEND sources ${file})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# orvane_executable(NAME SOURCES ... LIBS ...): a program of our own (the demo, a tool).
function(orvane_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
