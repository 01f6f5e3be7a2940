# Writes OUT, a header naming the commit the program is built from (ORVANE_COMMIT), from the git
# checkout at SOURCE_DIR: the short hash, with "-modified" where tracked files differ from it, or
# "unknown" outside a checkout. Run at every build; the file is rewritten only when that changes,
# so an unchanged commit recompiles nothing.
execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(commit unknown)
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit -modified)
  endif()
endif()
set(text "#pragma once\n// Written by cmake/build_info.cmake at build time.\n#define ORVANE_COMMIT \"${commit}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
