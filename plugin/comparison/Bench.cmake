# The obstruction search benchmark (Google Benchmark; not run by ctest).
# Included from plugin/CMakeLists.txt after the plugin_comparison target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_comparison)
  add_executable(plugin_comparison_bench ${CMAKE_CURRENT_LIST_DIR}/ObstructionSearch_bench.cpp)
  target_link_libraries(plugin_comparison_bench PRIVATE plugin_comparison benchmark::benchmark)
endif()
