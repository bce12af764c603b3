# Helpers that keep every source area's CMake file a few lines long.

set(JX_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

function(jx_apply_common target)
  target_compile_options(${target} PRIVATE ${JX_WARNINGS})
  # Keep debug and trace log calls compiled in; the level is chosen at run time.
  target_compile_definitions(${target} PUBLIC SPDLOG_ACTIVE_LEVEL=SPDLOG_LEVEL_TRACE
                                              SPDLOG_FMT_EXTERNAL QT_NO_KEYWORDS)
  if(JX_SANITIZE STREQUAL "address")
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(JX_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

# jx_add_area(<area> [DEPS libs...])
# One static library jx_<area> from every .cpp under the current folder
# (sub-folders included). Headers are reached as "<area>/File.h" from src/.
function(jx_add_area area)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(NOT cpp_sources)
    # An area without sources yet is a header-only interface target.
    add_library(jx_${area} INTERFACE)
    target_include_directories(jx_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(jx_${area} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(jx_${area} STATIC ${sources})
  target_include_directories(jx_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(jx_${area} PROPERTIES AUTOMOC ON)
  target_link_libraries(jx_${area} PUBLIC ${ARG_DEPS})
  jx_apply_common(jx_${area})
endfunction()

# jx_add_area_tests(<area> [DEPS libs...])
# Builds tests/<area>/*.cpp into jx_<area>_tests, one ctest entry per test case.
# Sources in a sub-folder "gl" form jx_<area>_gl_tests, run as one ctest entry
# under xvfb-run, because the offscreen platform has no OpenGL.
function(jx_add_area_tests area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE sub_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  list(FILTER sub_sources EXCLUDE REGEX "/gl/")
  list(APPEND sources ${sub_sources})
  file(GLOB gl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gl/*.cpp)
  if(sources)
    add_executable(jx_${area}_tests ${sources})
    target_link_libraries(jx_${area}_tests PRIVATE jx_test_support ${ARG_DEPS})
    set_target_properties(jx_${area}_tests PROPERTIES AUTOMOC ON)
    jx_apply_common(jx_${area}_tests)
    gtest_discover_tests(jx_${area}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${area}" TIMEOUT 300)
  endif()
  if(gl_sources)
    add_executable(jx_${area}_gl_tests ${gl_sources})
    target_link_libraries(jx_${area}_gl_tests PRIVATE jx_test_support ${ARG_DEPS})
    set_target_properties(jx_${area}_gl_tests PROPERTIES AUTOMOC ON)
    jx_apply_common(jx_${area}_gl_tests)
    # The GL driver (llvmpipe) unloads with allocations LeakSanitizer cannot
    # attribute; leak checks of our own code run in the offscreen suites.
    add_test(NAME ${area}.gl
             COMMAND xvfb-run -a -s "-screen 0 1920x1080x24"
                     env QT_QPA_PLATFORM=xcb JX_TEST_OPENGL=1 ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:jx_${area}_gl_tests>)
    set_tests_properties(${area}.gl PROPERTIES LABELS "${area};gl" TIMEOUT 600)
  endif()
endfunction()
