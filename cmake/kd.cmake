# kd_library(NAME SOURCES ... [LIBS ...] [INCLUDES ...])
#   A static, position-independent library. INCLUDES are public include folders
#   (default: the folder itself).
function(kd_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  if(NOT A_INCLUDES)
    set(A_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${A_INCLUDES})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# kd_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
#   A GoogleTest executable whose cases are registered with CTest (with the
#   given labels). Its main (cmake/test_main.cpp) sets KD_SOURCE_DIR,
#   KD_BUILD_DIR and a private KDTAMBER_REGISTRY file for the tests.
function(kd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  # Only the main holds the build's folders (it puts them into the environment,
  # cmake/KdDirs.h reads them there): the tests' own objects stay the same
  # whatever folder the build is in, so a compiler cache serves other checkouts.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/test_main.cpp PROPERTIES
    COMPILE_DEFINITIONS "KD_SOURCE_DIR_VALUE=\"${PROJECT_SOURCE_DIR}\";KD_BUILD_DIR_VALUE=\"${PROJECT_BINARY_DIR}\"")
  # cmake/DxfCheck.h: the project's DXF check for tests and scripts of tests on its
  # reader; cmake/FileSizeLimitTesting.h: writes that fail past a size, as on a full
  # disk (a program started meanwhile gets SIGXFSZ at its default); cmake/OutsideProgram.h: an outside program run with its output and its
  # error output apart, and the Python of the outside readers;
  # cmake/PlantedBesideTesting.h: a writer's temporary name held by a planted file
  # or link.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake)
  set(properties "")
  if(A_LABELS)
    set(properties PROPERTIES LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    ${properties})
endfunction()


# kd_module(NAME [DIRS dir...] [INCLUDES dir...] [LIBS ...] [TEST_LIBS ...] [SHARED])
#   A library from every *.cpp in DIRS (default: this folder) but *_test.cpp and
#   *_bench.cpp, and, when there are any, one GoogleTest executable NAME_test from the
#   *_test.cpp files, linked with the library. New source files need no edit here
#   (the globs are re-read at build time).
function(kd_module name)
  cmake_parse_arguments(A "SHARED" "" "DIRS;INCLUDES;LIBS;TEST_LIBS" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs "")
  set(tests "")
  foreach(d ${A_DIRS})
    get_filename_component(d ${d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    file(GLOB t CONFIGURE_DEPENDS ${d}/*_test.cpp)
    file(GLOB b CONFIGURE_DEPENDS ${d}/*_bench.cpp)
    list(APPEND srcs ${s})
    list(APPEND tests ${t})
    if(b)
      list(REMOVE_ITEM srcs ${b})
    endif()
  endforeach()
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  if(NOT A_INCLUDES)
    set(A_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT srcs)
    # Nothing written yet: a header-only placeholder.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_INCLUDES})
    if(A_LIBS)
      target_link_libraries(${name} INTERFACE ${A_LIBS})
    endif()
  else()
    if(A_SHARED)
      add_library(${name} SHARED ${srcs})
    else()
      add_library(${name} STATIC ${srcs})
    endif()
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
    if(A_LIBS)
      target_link_libraries(${name} PUBLIC ${A_LIBS})
    endif()
  endif()
  if(tests)
    kd_test(${name}_test SOURCES ${tests} LIBS ${name} ${A_TEST_LIBS})
  endif()
endfunction()
