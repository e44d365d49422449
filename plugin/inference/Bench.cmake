# The envelope search benchmark (Google Benchmark; not run by ctest).
# Included from plugin/CMakeLists.txt after the plugin_inference target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_inference)
  add_executable(plugin_inference_bench ${CMAKE_CURRENT_LIST_DIR}/EnvelopeSearch_bench.cpp)
  target_link_libraries(plugin_inference_bench PRIVATE plugin_inference benchmark::benchmark)
endif()
