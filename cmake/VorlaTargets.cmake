# One helper per kind of target, so that every target gets the same language level,
# warnings and floating-point rules.

find_package(PkgConfig REQUIRED)

# Tracing results must be reproducible bit for bit on every compiler: IEEE double,
# no contraction into fused multiply-adds, no fast-math.
set(VORLA_COMMON_OPTIONS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                         -ffp-contract=off -fno-fast-math)

option(VORLA_WERROR "Treat compiler warnings as errors (CI builds)" OFF)

function(vorla_apply_common target)
  target_compile_options(${target} PRIVATE ${VORLA_COMMON_OPTIONS})
  if(VORLA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    VORLA_SHARED_DIR="${VORLA_SHARED_DIR}"
    VORLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORLA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VORLA_VERSION_TEXT="${VORLA_VERSION_TEXT}")
  if(VORLA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# vorla_add_library(<name> [DEPS <targets...>] [PUBLIC_DEPS <targets...>])
# Every .cpp file of the calling folder belongs to the library.
function(vorla_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A layer that has no code yet still takes part in the dependency graph.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  vorla_apply_common(${name})
  if(VORLA_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# vorla_add_executable(<name> SOURCES <files...> [DEPS <targets...>])
function(vorla_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  vorla_apply_common(${name})
endfunction()

# vorla_add_test_suite(<layer> [QT] DEPS <targets...>)
# All .cpp files under tests/<layer>/ form one GoogleTest program, vorla_<layer>_tests,
# whose cases are registered with CTest one by one and labelled with the layer. QT suites
# get a main that makes the application object on the offscreen platform.
function(vorla_add_test_suite layer)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target vorla_${layer}_tests)
  if(ARG_QT)
    find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
    add_executable(${target} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/QtTestMain.cpp)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} Qt6::Widgets Qt6::Test GTest::gtest
                                            GTest::gmock)
  else()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  vorla_apply_common(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A test that hangs fails after ten minutes instead of holding CI for ctest's default 25.
  gtest_discover_tests(${target} PROPERTIES LABELS ${layer} TIMEOUT 600 DISCOVERY_TIMEOUT 120
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# vorla_add_benchmark(<name> SOURCES <files...> DEPS <targets...>)
function(vorla_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  vorla_apply_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
