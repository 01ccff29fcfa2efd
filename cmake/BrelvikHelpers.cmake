# Classes register themselves with the factories from static initialisers in
# their own source files (BRELVIK_REGISTER_CLASS). The linker keeps an object
# file of a static library only when something else in it is used, so such a
# registration would silently be dropped: every area holding registrations is
# marked with brelvik_registering_area(), and every executable links those
# areas whole through brelvik_link_registrations().

# brelvik_registering_area(area): the area's library holds class registrations.
function(brelvik_registering_area area)
  set_property(GLOBAL APPEND PROPERTY BRELVIK_REGISTERING_AREAS ${area})
endfunction()

# brelvik_link_registrations(target [ALL])
# Wherever the target links a registering area, directly or through another
# library, the area is linked whole. With ALL (the program and the start-up
# test) the target links every registering area.
function(brelvik_link_registrations target)
  cmake_parse_arguments(R "ALL" "" "" ${ARGN})
  get_property(areas GLOBAL PROPERTY BRELVIK_REGISTERING_AREAS)
  foreach(area IN LISTS areas)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${area} WHOLE_ARCHIVE)
    if(R_ALL)
      # An area that the target or another registering area links comes onto
      # the link line with it (whole, by the override above). Linked directly
      # as well it would stand there twice, and twice whole defines
      # everything twice.
      _brelvik_collect_links(${target} own)
      set(reached FALSE)
      if(area IN_LIST own)
        set(reached TRUE)
      endif()
      foreach(other IN LISTS areas)
        if(NOT other STREQUAL area AND TARGET ${other})
          _brelvik_collect_links(${other} links)
          if(area IN_LIST links)
            set(reached TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(NOT reached)
        target_link_libraries(${target} PRIVATE ${area})
      endif()
    endif()
  endforeach()
endfunction()

# brelvik_add_test(NAME name SOURCES a.cpp ... LIBS lib ...)
# One QtTest executable registered with CTest, run offscreen and in UTC.
function(brelvik_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(target tst_${T_NAME})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE Qt5::Test testsupport ${T_LIBS})
  brelvik_link_registrations(${target})
  add_test(NAME ${T_NAME} COMMAND ${target})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8"
    TIMEOUT 300)
endfunction()

# brelvik_add_bench(NAME name SOURCES a.cpp ... LIBS lib ...)
function(brelvik_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${B_NAME} ${B_SOURCES})
  target_link_libraries(bench_${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
  brelvik_link_registrations(bench_${B_NAME})
endfunction()

# Adds every direct sub-folder of the current source folder that has a CMakeLists.txt.
macro(brelvik_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# Everything `target` links, directly or through other targets, as a list in
# `out` (target names and plain library names; generator expressions unwrapped).
function(_brelvik_collect_links target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    set(links "")
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:X>, $<LINK_LIBRARY:FEATURE,X,...> and the like: keep the names.
      string(REGEX REPLACE "^\\$<[A-Z_]+:" "" link "${link}")
      string(REGEX REPLACE ">$" "" link "${link}")
      string(REGEX REPLACE "^[A-Z_]+," "" link "${link}")
      string(REPLACE "," ";" names "${link}")
      list(APPEND pending ${names})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# brelvik_check_widget_free(target ...)
# Stops the configuration when one of the targets links Qt Widgets or
# PrintSupport, directly or through anything it links.
function(brelvik_check_widget_free)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    _brelvik_collect_links(${target} links)
    foreach(link IN LISTS links)
      if(link MATCHES "^(Qt5::Widgets|Qt5::PrintSupport|Qt5Widgets|Qt5PrintSupport)$"
         OR link MATCHES "libQt5(Widgets|PrintSupport)")
        message(FATAL_ERROR
          "${target} must stay free of widgets and printing, but it links ${link}")
      endif()
    endforeach()
  endforeach()
endfunction()

# brelvik_compile_catalogues(target DESTINATION dir SOURCES a.ts sub/b.ts ...)
# Compiles Qt message catalogues (.ts) with lrelease at build time into `dir`,
# keeping each source's path relative to the current source folder (sub/b.ts
# gives dir/sub/b.qm), before `target` is built.
function(brelvik_compile_catalogues target)
  cmake_parse_arguments(C "" "DESTINATION" "SOURCES" ${ARGN})
  if(NOT BRELVIK_LRELEASE)
    get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
    get_filename_component(_qtbin "${_qmake}" DIRECTORY)
    find_program(BRELVIK_LRELEASE NAMES lrelease lrelease-qt5 HINTS "${_qtbin}" NO_DEFAULT_PATH)
    find_program(BRELVIK_LRELEASE NAMES lrelease-qt5 lrelease)
    if(NOT BRELVIK_LRELEASE)
      message(FATAL_ERROR "lrelease not found (Debian package qttools5-dev-tools)")
    endif()
  endif()
  set(outputs "")
  foreach(ts IN LISTS C_SOURCES)
    string(REGEX REPLACE "\\.ts$" ".qm" qm "${ts}")
    set(out "${C_DESTINATION}/${qm}")
    get_filename_component(outdir "${out}" DIRECTORY)
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
      COMMAND "${BRELVIK_LRELEASE}" -silent "${CMAKE_CURRENT_SOURCE_DIR}/${ts}" -qm "${out}"
      DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${ts}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  add_custom_target(${target}_catalogues DEPENDS ${outputs})
  add_dependencies(${target} ${target}_catalogues)
endfunction()

# brelvik_add_include_check(NAME name)
# A test that fails when a file of one of the program's libraries or programs
# (everything defined below src/) includes a header of another one that it
# does not link, directly or through what it links: every include follows a
# link, so the includes between the areas stay as acyclic as their links.
# The targets, their folders, sources and links are written at configure
# time for tests/check_includes.cmake, which reads the sources when run.
function(brelvik_add_include_check)
  cmake_parse_arguments(C "" "NAME" "" ${ARGN})
  get_property(top DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  set(folders "")
  foreach(folder IN LISTS top)
    if(folder MATCHES "^${CMAKE_SOURCE_DIR}/src/")
      list(APPEND folders ${folder})
    endif()
  endforeach()
  set(targets "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(here DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS here)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        list(APPEND targets ${target})
      endif()
    endforeach()
  endwhile()
  set(map "# Written by brelvik_add_include_check; read by tests/check_includes.cmake.\n")
  string(APPEND map "set(BRELVIK_INCLUDE_TARGETS \"${targets}\")\n")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${dir}/${source}")
      endif()
      # Generated sources (resources, forms compiled at build time) are not ours to check.
      if(source MATCHES "\\.(h|cpp|ui)$" AND NOT source MATCHES "^${CMAKE_BINARY_DIR}/")
        list(APPEND files "${source}")
      endif()
    endforeach()
    _brelvik_collect_links(${target} links)
    set(linked "")
    foreach(link IN LISTS links)
      if(link IN_LIST targets AND NOT link STREQUAL target)
        list(APPEND linked ${link})
      endif()
    endforeach()
    string(APPEND map "set(BRELVIK_INCLUDE_DIR_${target} \"${dir}\")\n")
    string(APPEND map "set(BRELVIK_INCLUDE_FILES_${target} \"${files}\")\n")
    string(APPEND map "set(BRELVIK_INCLUDE_LINKS_${target} \"${linked}\")\n")
  endforeach()
  set(map_file ${CMAKE_BINARY_DIR}/include_map.cmake)
  file(WRITE ${map_file} "${map}")
  add_test(NAME ${C_NAME}
    COMMAND ${CMAKE_COMMAND} -DMAP=${map_file} -P ${CMAKE_SOURCE_DIR}/tests/check_includes.cmake)
endfunction()
