# The layers of the client. Each layer is the .cpp files of src/<layer> and is compiled against an
# include view: a directory of links that holds only that layer and the layers below it. An
# include against the layers' direction therefore fails to compile.

set(KESTRIX_SRC ${PROJECT_SOURCE_DIR}/src)
set(KESTRIX_VIEWS ${PROJECT_BINARY_DIR}/include-views)

# Makes the include view NAME from entries "ALIAS=DIRECTORY" (ALIAS may hold a slash).
function(kestrix_include_view name)
  set(view ${KESTRIX_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(entry ${ARGN})
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 alias)
    list(GET parts 1 directory)
    get_filename_component(parent ${view}/${alias} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${directory} ${view}/${alias} SYMBOLIC)
  endforeach()
endfunction()

# The view entries of a layer and every layer below it.
function(kestrix_layer_entries out_var)
  set(entries)
  foreach(layer ${ARGN})
    get_property(visible GLOBAL PROPERTY KESTRIX_LAYER_VISIBLE_${layer})
    foreach(name ${visible})
      list(APPEND entries ${name}=${KESTRIX_SRC}/${name})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES entries)
  set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

# kestrix_layer(NAME [USES LOWER...] [LIBS THIRD_PARTY...]): the target kestrix_NAME, linked
# privately to the layers it uses.
function(kestrix_layer name)
  cmake_parse_arguments(ARG "" "" "USES;LIBS" ${ARGN})
  set(visible ${name})
  foreach(lower ${ARG_USES})
    get_property(lower_visible GLOBAL PROPERTY KESTRIX_LAYER_VISIBLE_${lower})
    list(APPEND visible ${lower_visible})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY KESTRIX_LAYER_VISIBLE_${name} ${visible})
  kestrix_layer_entries(entries ${name})
  kestrix_include_view(${name} ${entries})

  kestrix_sources(sources ${KESTRIX_SRC}/${name}/*.cpp)
  add_library(kestrix_${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(kestrix_${name} PRIVATE ${KESTRIX_VIEWS}/${name})
  list(TRANSFORM ARG_USES PREPEND kestrix_ OUTPUT_VARIABLE lower_targets)
  target_link_libraries(kestrix_${name} PRIVATE ${lower_targets} PUBLIC ${ARG_LIBS})
endfunction()

# Gives a target outside src/ (a host, a tool, the tests) an include view of the layers it
# uses plus extra entries "ALIAS=DIRECTORY", and links those layers.
function(kestrix_use_layers target)
  cmake_parse_arguments(ARG "" "" "LAYERS;EXTRA" ${ARGN})
  kestrix_layer_entries(entries ${ARG_LAYERS})
  kestrix_include_view(${target} ${entries} ${ARG_EXTRA})
  target_include_directories(${target} PRIVATE ${KESTRIX_VIEWS}/${target})
  list(TRANSFORM ARG_LAYERS PREPEND kestrix_ OUTPUT_VARIABLE layer_targets)
  target_link_libraries(${target} PRIVATE ${layer_targets})
endfunction()
