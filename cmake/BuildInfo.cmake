# Writes the build-information texts the program shows and compares:
#   revision.txt  - the source revision (40 hexadecimal digits)
#   branch.txt    - the source branch
#   datebuilt.txt - the build stamp, yyMMddhhmm (UTC)
# Run as a script: cmake -DSOURCE_DIR=<sources> -DOUTPUT_DIR=<folder> -P BuildInfo.cmake
#
# Outside a git checkout (a source archive, no git installed) the revision and
# branch are "unknown". The stamp is taken when a revision or branch is built
# for the first time and kept while they stay the same, so that repeated
# builds of one revision do not rebuild everything that embeds the texts.
# Files are only rewritten when their content changes.

if(NOT SOURCE_DIR OR NOT OUTPUT_DIR)
  message(FATAL_ERROR "BuildInfo.cmake needs SOURCE_DIR and OUTPUT_DIR")
endif()

set(revision "unknown")
set(branch "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE git_revision RESULT_VARIABLE git_failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT git_failed AND git_revision MATCHES "^[0-9a-f]+$")
    set(revision "${git_revision}")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --abbrev-ref HEAD
                    OUTPUT_VARIABLE git_branch RESULT_VARIABLE git_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A detached checkout names no branch ("HEAD").
    if(NOT git_failed AND NOT git_branch STREQUAL "" AND NOT git_branch STREQUAL "HEAD")
      set(branch "${git_branch}")
    endif()
  endif()
endif()

function(write_if_changed name content)
  set(path "${OUTPUT_DIR}/${name}")
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

set(source_id "${revision} ${branch}")
set(stamp_source "${OUTPUT_DIR}/datebuilt.source")
set(old_source_id "")
if(EXISTS "${stamp_source}")
  file(READ "${stamp_source}" old_source_id)
endif()
if(NOT EXISTS "${OUTPUT_DIR}/datebuilt.txt" OR NOT old_source_id STREQUAL source_id)
  string(TIMESTAMP stamp "%y%m%d%H%M" UTC)
  file(WRITE "${OUTPUT_DIR}/datebuilt.txt" "${stamp}\n")
  file(WRITE "${stamp_source}" "${source_id}")
endif()

write_if_changed(revision.txt "${revision}\n")
write_if_changed(branch.txt "${branch}\n")
