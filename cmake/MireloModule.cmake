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

# mirelo_module(<name> SOURCES ... [PUBLIC_DEPS ...] [DEPS ...] [PKG ...] [PUBLIC_PKG ...])
# One static library per module. Its include root holds links to its own headers only (the headers
# beside its sources, under their path from the project root), so an include of a module that the
# target does not link fails to compile. PUBLIC_DEPS and PUBLIC_PKG are the modules and packages
# that its headers include; DEPS and PKG stay private to its sources.
function(mirelo_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PUBLIC_DEPS;PKG;PUBLIC_PKG" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  mirelo_include_root(${name} ${M_SOURCES})
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_DEPS})
  foreach(pkg IN LISTS M_PUBLIC_PKG)
    target_link_libraries(${name} PUBLIC PkgConfig::${pkg})
  endforeach()
  foreach(pkg IN LISTS M_PKG)
    target_link_libraries(${name} PRIVATE PkgConfig::${pkg})
  endforeach()
endfunction()

# mirelo_include_root(<target> <sources...>): the target's own include root (see mirelo_module).
function(mirelo_include_root target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  set(dirs "")
  foreach(source IN LISTS ARGN)
    get_filename_component(dir ${source} DIRECTORY)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
      get_filename_component(link_dir ${root}/${relative} DIRECTORY)
      file(MAKE_DIRECTORY ${link_dir})
      file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# mirelo_pkg(<NAME> <pkg-config modules...>): an imported target PkgConfig::<NAME>, found once.
macro(mirelo_pkg name)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endmacro()

# mirelo_test(<name> SOURCES ... DEPS ... [LABELS ...] [RESOURCE_LOCK ...] [OWN_PID_NAMESPACE]): a GoogleTest
# executable registered with CTest; tests that share a resource lock never run at the same time (window
# tests share the lock "display").
function(mirelo_test name)
  cmake_parse_arguments(T "OWN_PID_NAMESPACE" "" "SOURCES;DEPS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:mr_sanitizer_hooks>)
  if(T_OWN_PID_NAMESPACE)
    # Tests that end processes by name, or leave some running, see and reach only their own.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                          "sh;${PROJECT_SOURCE_DIR}/scripts/own-pid-namespace.sh")
  endif()
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${MIRELO_TESTS_INCLUDE_ROOT})
  # The discovery script flattens its property list, so a second label would turn into a property name
  # (and take the resource lock with it): the labels go in as one, joined by ",", which `ctest -L` still
  # finds by any of its names.
  string(REPLACE ";" "," labels "${T_LABELS}")
  # Window tests click and raise real windows on the one X server the run shares: two at once could click
  # or cover each other's windows.
  if("window" IN_LIST T_LABELS AND NOT T_RESOURCE_LOCK)
    set(T_RESOURCE_LOCK display)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${labels}" RESOURCE_LOCK "${T_RESOURCE_LOCK}" TIMEOUT 300)
endfunction()

# mirelo_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable (not run by CTest).
function(mirelo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${MIRELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${MIRELO_TESTS_INCLUDE_ROOT})
endfunction()

# Tests and benchmarks see their own folders whole and every other module through what they link.
set(MIRELO_TESTS_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include/tests)
file(MAKE_DIRECTORY ${MIRELO_TESTS_INCLUDE_ROOT})
foreach(folder tests bench)
  if(NOT EXISTS ${MIRELO_TESTS_INCLUDE_ROOT}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${MIRELO_TESTS_INCLUDE_ROOT}/${folder} SYMBOLIC)
  endif()
endforeach()
