# The version note of our programs and libraries: an ELF note of owner
# "LBVideo", type 1, holding the four 16-bit parts of the version (major,
# minor, build, revision) in an allocated note section, which the updater
# reads to compare installed files with the published ones.
#
#   zib_version_note(<target> [VERSION a.b.c.d])
#
# The version defaults to the project's, with missing parts 0.  Only
# programs and shared or module libraries get the note (a static library's
# objects are not all linked into what uses it).
function(zib_version_note target)
  cmake_parse_arguments(ZVN "" "VERSION" "" ${ARGN})
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    return()
  endif()
  set(_version "${ZVN_VERSION}")
  if(NOT _version)
    set(_version "${PROJECT_VERSION}")
  endif()
  string(REPLACE "." ";" _parts "${_version}")
  list(LENGTH _parts _n)
  while(_n LESS 4)
    list(APPEND _parts 0)
    list(LENGTH _parts _n)
  endwhile()
  list(SUBLIST _parts 0 4 _parts)
  foreach(p ${_parts})
    if(NOT p MATCHES "^[0-9]+$" OR p GREATER 65535)
      message(FATAL_ERROR "zib_version_note(${target}): bad version ${_version}")
    endif()
  endforeach()
  list(JOIN _parts ", " _list)
  list(JOIN _parts "." _dotted)
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  file(CONFIGURE OUTPUT ${_file} CONTENT
"/* Written by the build: the version of ${target} (${_dotted}). */
#include <stdint.h>

struct zib_version_note {
    uint32_t name_size, desc_size, type;
    char name[8];
    uint16_t version[4];
};

__attribute__((section(\".note.lbvideo.version\"), aligned(4), used))
static const struct zib_version_note zib_version_note = {8, 8, 1, \"LBVideo\", {${_list}}};
" @ONLY)
  target_sources(${target} PRIVATE ${_file})
  set_target_properties(${target} PROPERTIES ZIB_VERSION_NOTE ${_dotted})
endfunction()

# Gives every program and shared or module library defined in the folders
# (and their sub-folders) its version note.
function(zib_version_notes_in)
  foreach(dir ${ARGN})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${_targets})
      get_target_property(_done ${t} ZIB_VERSION_NOTE)
      if(NOT _done)
        zib_version_note(${t})
      endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(_subdirs)
      zib_version_notes_in(${_subdirs})
    endif()
  endforeach()
endfunction()
