# Libraries depend one way: a file of src/<library>/ includes only headers of its own library or of
# libraries below it in ORVANE_LIBRARY_ORDER. Run as a script (the tests run it):
#   cmake -DSOURCE_DIR=<repository> -DORDER=core,support,... -P check_include_direction.cmake
# Fails with every offending include named, file and line.

if(NOT SOURCE_DIR OR NOT ORDER)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DORDER=... -P check_include_direction.cmake")
endif()
string(REPLACE "," ";" ORDER "${ORDER}")

file(GLOB library_dirs LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(problems "")
foreach(library ${library_dirs})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${library})
    continue()
  endif()
  list(FIND ORDER ${library} level)
  if(level EQUAL -1)
    string(APPEND problems "\n  src/${library}/: a folder of src/ that is not in the library order")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${library}/*.cpp
       ${SOURCE_DIR}/src/${library}/*.hpp ${SOURCE_DIR}/src/${library}/*.inc)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    file(READ ${SOURCE_DIR}/${file} content)
    foreach(line ${lines})
      if(NOT line MATCHES "\"([a-z_]+)/")
        continue()  # an include beside the file, or a third-party header
      endif()
      set(included ${CMAKE_MATCH_1})
      list(FIND ORDER ${included} included_level)
      if(included_level EQUAL -1 OR included_level GREATER level)
        string(STRIP "${line}" text)
        string(FIND "${content}" "${text}" offset)
        string(SUBSTRING "${content}" 0 ${offset} before)
        string(REGEX MATCHALL "\n" newlines "${before}")
        list(LENGTH newlines number)
        math(EXPR number "${number} + 1")
        string(APPEND problems "\n  ${file}:${number}: ${text} (${library} may include only from its "
                               "own library or one below it)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the library order (${ORDER}):${problems}")
endif()
message(STATUS "Every include follows the library order")
