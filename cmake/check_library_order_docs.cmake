# The library order is written once, as ORVANE_LIBRARY_ORDER; the two documents that list the
# libraries follow it: docs/ARCHITECTURE.md draws them top to bottom, the README's layout names
# each folder src/<library>/ bottom to top. Run as a script (the tests run it):
#   cmake -DSOURCE_DIR=<repository> -DORDER=core,support,... -P check_library_order_docs.cmake
# Fails with the order each document gives where it departs.

if(NOT SOURCE_DIR OR NOT ORDER)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DORDER=... -P check_library_order_docs.cmake")
endif()
string(REPLACE "," ";" ORDER "${ORDER}")

# The text of the first fenced block after the heading (a line of its own).
function(block_after file heading out)
  file(READ ${SOURCE_DIR}/${file} text)
  string(FIND "${text}" "\n${heading}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file}: no heading \"${heading}\"")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n```" open)
  string(SUBSTRING "${text}" ${open} -1 text)
  string(SUBSTRING "${text}" 4 -1 text)
  string(FIND "${text}" "\n```" close)
  string(SUBSTRING "${text}" 0 ${close} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(problems "")

# The drawing: a library's name at the start of its first line, after one space, top first.
block_after(docs/ARCHITECTURE.md "## The libraries, bottom to top" drawing)
string(REGEX MATCHALL "\n [a-z_]+ " names "${drawing}")
set(drawn "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(PREPEND drawn ${name})
endforeach()
if(NOT drawn STREQUAL ORDER)
  string(APPEND problems "\n  docs/ARCHITECTURE.md draws, bottom to top: ${drawn}")
endif()

# The layout: each src/<library>/ where it is first named.
block_after(README.md "## Layout" layout)
string(REGEX MATCHALL "src/[a-z_]+/" folders "${layout}")
set(listed "")
foreach(folder IN LISTS folders)
  string(REGEX REPLACE "src/([a-z_]+)/" "\\1" library "${folder}")
  list(FIND listed ${library} seen)
  if(seen EQUAL -1)
    list(APPEND listed ${library})
  endif()
endforeach()
if(NOT listed STREQUAL ORDER)
  string(APPEND problems "\n  README.md's layout lists, bottom to top: ${listed}")
endif()

if(problems)
  message(FATAL_ERROR "The documents depart from the library order (${ORDER}):${problems}")
endif()
message(STATUS "The documents list the libraries in the library order")
