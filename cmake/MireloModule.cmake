# Shared build rules: warnings, sanitizers and the helpers every module uses.

set(MIRELO_WARNINGS -Wall -Wextra)

if(MIRELO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MIRELO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# mirelo_module(<name> SOURCES ... [DEPS ...] [PKG ...])
# One static library per module; the folder that holds the module is its include root's parent,
# so headers are included as "<folder>/<file>.h" from the project root.
function(mirelo_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PKG" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  foreach(pkg IN LISTS M_PKG)
    target_link_libraries(${name} PUBLIC PkgConfig::${pkg})
  endforeach()
endfunction()

# mirelo_pkg(<NAME> <pkg-config modules...>): an imported target PkgConfig::<NAME>, found once.
macro(mirelo_pkg name)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endmacro()

# mirelo_test(<name> SOURCES ... DEPS ... [LABELS ...]): a GoogleTest executable registered with CTest.
function(mirelo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# mirelo_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable (not run by CTest).
function(mirelo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
