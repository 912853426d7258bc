# Every module is the .cpp files of its directory tree, so adding a file needs no CMake edit.
function(kestrix_sources out_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARGN})
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# One test executable per directory under tests/; ctest runs each test case in its own process,
# so the process-wide single instances of the core start fresh for every case.
function(kestrix_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  kestrix_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  kestrix_test_view(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE kestrix_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # Also whole, in one process: each case's sandbox owns its services, so no case may depend on
  # the process being fresh.
  add_test(NAME ${name}_tests.whole COMMAND ${name}_tests)
  set_tests_properties(${name}_tests.whole PROPERTIES TIMEOUT 300)
endfunction()

# Tests, benchmarks and fuzz targets see every layer and every host.
function(kestrix_test_view target)
  kestrix_use_layers(${target} LAYERS client
    EXTRA hosts/linux=${PROJECT_SOURCE_DIR}/hosts/linux hosts/cli=${PROJECT_SOURCE_DIR}/hosts/cli
          portal=${PROJECT_SOURCE_DIR}/portal)
endfunction()
