# The grid isochrones benchmark (Google Benchmark; not run by ctest).
# Included from plugin/CMakeLists.txt after the plugin_isochrones target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_isochrones)
  add_executable(plugin_isochrones_bench ${CMAKE_CURRENT_LIST_DIR}/GridIsochrones_bench.cpp)
  target_link_libraries(plugin_isochrones_bench PRIVATE plugin_isochrones benchmark::benchmark
    GTest::gtest)
endif()
