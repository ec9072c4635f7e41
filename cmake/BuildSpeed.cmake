# Compile cache, linker and debug information: what keeps a build of the whole tree short.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh.in ${CMAKE_BINARY_DIR}/ccache-launcher.sh
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher.sh)
  # Debug information names files relative to the tree, as the cache keys do.
  add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
else()
  message(STATUS "ccache not found: building without a compile cache")
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
else()
  message(STATUS "mold not found: linking with the default linker")
endif()

# Tests and benchmarks need file and line in a backtrace, not full variable information; the
# application keeps the build type's full debug information.
set(QUORVEL_LIGHT_DEBUG_OPTIONS $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
# Test programs are compiled with less optimisation as well: the code they test is the
# libraries', built as for the application; benchmarks keep the full optimisation.
set(QUORVEL_TEST_COMPILE_OPTIONS ${QUORVEL_LIGHT_DEBUG_OPTIONS} $<$<CONFIG:RelWithDebInfo,Release>:-O1>)

# Every target with AUTOMOC under `dir` runs moc through a launcher that leaves out the system
# include directories (see moc-project-headers.sh.in). Called once every target exists.
function(quorvel_use_project_moc dir)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(QUORVEL_MOC Qt6::moc LOCATION)
  set(launcher ${CMAKE_BINARY_DIR}/moc-project-headers.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-project-headers.sh.in ${launcher}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
  set(pending ${dir})
  while(pending)
    list(POP_FRONT pending current)
    get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
          set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${launcher})
          # A program's moc output is included by its own source, which leaves the collected
          # file empty; with the precompiled header forced in, that empty file took seconds.
          if(type STREQUAL "EXECUTABLE")
            get_target_property(binary_dir ${target} BINARY_DIR)
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
          endif()
        endif()
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()

# Each folder's sources of a library are compiled together, a few files per unit: the Qt and
# QCoro templates they share are then parsed, instantiated and optimised once per unit instead of
# once per file (a third to a half of a cold build). Units are formed inside one folder, in name
# order, so a new file reshuffles only its own folder's units and the compile cache keeps the rest.
# The unit files are written here rather than by CMake's own unity build, which includes each
# source by its absolute path: a clone in another folder would then miss the compile cache for
# every unit. Ours include the sources relative to the target's folder.
# Off with -DQUORVEL_UNITY_BUILD=OFF. A file that keeps file-local names spelled like another
# file's of its folder is marked SKIP_UNITY_BUILD_INCLUSION where its target is defined; a file
# that includes its own moc output stays alone too, as moc must see it compiled.
option(QUORVEL_UNITY_BUILD "Compile each folder's library sources in units of a few files" ON)
set(QUORVEL_UNITY_FILES_PER_UNIT 8)

# quorvel_unity_by_folder(<target> [BASE <folder>]): the units include the target's sources
# relative to <folder> (by default the calling folder), which must be on the target's include path.
function(quorvel_unity_by_folder target)
  if(NOT QUORVEL_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BASE" "" ${ARGN})
  if(NOT ARG_BASE)
    set(ARG_BASE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  set(units)
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${source} GENERATED)
    if(skip OR generated)
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE)
    file(STRINGS ${path} own_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(own_moc)
      continue()
    endif()
    file(RELATIVE_PATH relative ${ARG_BASE} ${path})
    get_filename_component(folder ${relative} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR unit "${count_${key}} / ${QUORVEL_UNITY_FILES_PER_UNIT}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set(name "${key}_${unit}")
    if(NOT DEFINED unit_${name})
      list(APPEND units ${name})
      set(unit_${name} "")
    endif()
    string(APPEND unit_${name} "#include \"${relative}\"\n")
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  set(unit_files)
  foreach(name IN LISTS units)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${name}.cpp)
    # Rewritten only when its list changes, so an unchanged unit is not rebuilt.
    file(CONFIGURE OUTPUT ${file} CONTENT "${unit_${name}}" @ONLY)
    list(APPEND unit_files ${file})
  endforeach()
  set_source_files_properties(${unit_files} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${unit_files})
  # Coroutine frames of one file name the file-local types of another once they share a unit.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
