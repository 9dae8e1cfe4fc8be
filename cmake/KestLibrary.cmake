# The layout every library of the component shares: its public headers lie
# in include/kest/<folder>/ beside its sources, so that a user includes
# them as <kest/<folder>/Name.h> from the tree and from the installed
# package alike. Headers beside the sources are internal: only the library
# itself (and the tests) reach them, by their path from the root.
#
#   kest_library(kest_grid grid PUBLIC_HEADERS KestGrid.h SOURCES ...)
#
# The second argument is the name the target has in the package
# (KestGrid::grid); an alias of that name serves add_subdirectory users.
function(kest_library target export_name)
  cmake_parse_arguments(PARSE_ARGV 2 KEST "" "" "PUBLIC_HEADERS;SOURCES")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM KEST_PUBLIC_HEADERS PREPEND include/kest/${folder}/)
  add_library(${target} ${KEST_SOURCES})
  add_library(KestGrid::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS include FILES ${KEST_PUBLIC_HEADERS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
