# The engine's point-test benchmark (Google Benchmark; not run by ctest).
# Included from plugin/CMakeLists.txt after the plugin_engine target. With
# Embree 3 installed (optional, the benchmark only) it also times a ray
# tracer on the same site.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_engine)
  add_executable(plugin_engine_bench ${CMAKE_CURRENT_LIST_DIR}/PointTest_bench.cpp)
  target_link_libraries(plugin_engine_bench PRIVATE plugin_engine benchmark::benchmark)
  find_package(embree 3 QUIET)
  if(embree_FOUND)
    target_compile_definitions(plugin_engine_bench PRIVATE KD_HAVE_EMBREE)
    target_link_libraries(plugin_engine_bench PRIVATE embree)
  endif()
endif()
