# The inference benchmarks (Google Benchmark; not run by ctest), one program per
# *_bench.cpp. Included from plugin/CMakeLists.txt after the plugin_inference target.
find_package(benchmark QUIET)
if(benchmark_FOUND AND TARGET plugin_inference)
  file(GLOB KD_INFERENCE_BENCHES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_bench.cpp)
  foreach(src ${KD_INFERENCE_BENCHES})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE plugin_inference benchmark::benchmark)
  endforeach()
endif()
