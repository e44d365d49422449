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

# kd_test(NAME SOURCES ... [LIBS ...])
#   A GoogleTest executable whose cases are registered with CTest.
#   Tests run with the build's install folder and a private registry file.
function(kd_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT
      "KD_SOURCE_DIR=${CMAKE_SOURCE_DIR};KD_BUILD_DIR=${CMAKE_BINARY_DIR};KD_SHARED_DIR=${KD_SHARED_DIR}")
endfunction()

# Folder of the read-only shared tools (DXF checker).
if(NOT KD_SHARED_DIR)
  get_filename_component(KD_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared ABSOLUTE)
endif()
set(KD_SHARED_DIR ${KD_SHARED_DIR} CACHE PATH "shared folder with tools/dxfcheck.py")
