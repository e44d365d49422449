# The isochrone benchmarks (not run by ctest): dsx on a large site, the
# sample-point runs and samples/isochrones.scr on the sample site (Google
# Benchmark), and the shadow runs on tiled sites (plugin_shadows_bench).
# Included from plugin/CMakeLists.txt after the plugin_isochrones target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_isochrones)
  add_executable(plugin_isochrones_bench ${CMAKE_CURRENT_LIST_DIR}/GridIsochrones_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SamplePointIsochrones_bench.cpp)
  target_link_libraries(plugin_isochrones_bench PRIVATE plugin_isochrones benchmark::benchmark
    GTest::gtest)
  target_compile_definitions(plugin_isochrones_bench PRIVATE
    KD_SOURCE_DIR_VALUE="${PROJECT_SOURCE_DIR}"
    KD_BUILD_DIR_VALUE="${PROJECT_BINARY_DIR}")
endif()

# The shadow runs on tiled copies of samples/site.dxf in cadhost (a plain
# program that prints its table; the runs take minutes).
if(TARGET plugin_isochrones)
  add_executable(plugin_shadows_bench ${CMAKE_CURRENT_LIST_DIR}/ShadowUnions_bench.cpp)
  target_link_libraries(plugin_shadows_bench PRIVATE plugin_isochrones)
  target_compile_definitions(plugin_shadows_bench PRIVATE
    KD_SOURCE_DIR_VALUE="${PROJECT_SOURCE_DIR}"
    KD_BUILD_DIR_VALUE="${PROJECT_BINARY_DIR}")
endif()
