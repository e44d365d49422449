# The engine's point-test benchmark (Google Benchmark; not run by ctest).
# Included from plugin/CMakeLists.txt after the plugin_engine target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_engine)
  add_executable(plugin_engine_bench ${CMAKE_CURRENT_LIST_DIR}/PointTest_bench.cpp)
  target_link_libraries(plugin_engine_bench PRIVATE plugin_engine benchmark::benchmark)
endif()
