# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
# corvane_library(NAME [DIR dir] [DEPS lib...] [PUBLIC_DEPS lib...])
#   A static library of every *.cpp directly in DIR (default: the current folder).
#   With no sources it is an INTERFACE library, so empty subsystems still link.
# corvane_tests(NAME [DIR dir] DEPS lib...)
#   A GoogleTest executable of every *.cpp in DIR (default: tests/), registered with CTest.

set(CORVANE_INCLUDE_DIRS ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/include)

function(corvane_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CORVANE_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CORVANE_INCLUDE_DIRS})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  endif()
endfunction()

function(corvane_tests name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT CORVANE_TESTS)
    return()
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CORVANE_INCLUDE_DIRS} ${ARG_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE CORVANE_TEST_DATA="${ARG_DIR}/data"
                                             CORVANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# corvane_bench(NAME SOURCES file... DEPS lib...): a Google Benchmark program (built, never run by CTest).
function(corvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CORVANE_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# corvane_fuzz(NAME SOURCES file... DEPS lib... [CORPUS dir]): a libFuzzer target, built in
#   the CORVANE_FUZZ configuration only. CORPUS (default: corpus/NAME beside the first
#   source) holds its seed inputs (scripts/fuzz.sh fails a target without one); fuzz_all
#   builds every target.
function(corvane_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  list(GET ARG_SOURCES 0 first)
  cmake_path(ABSOLUTE_PATH first BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET first PARENT_PATH harness_dir)
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${harness_dir}/corpus/${name})
  endif()
  if(NOT IS_DIRECTORY ${ARG_CORPUS})
    message(WARNING "fuzz target ${name} has no seed folder ${ARG_CORPUS}: add one with a few small valid inputs")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CORVANE_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all ${name})
  set_property(GLOBAL APPEND PROPERTY CORVANE_FUZZ_TARGETS "${name} ${ARG_CORPUS}")
endfunction()
