# The other analyses' samples on tiled copies of samples/site.dxf in cadhost
# (plugin_analyses_bench, a plain program that prints its table; not run by
# ctest). Included from plugin/CMakeLists.txt after the plugin_analyses target.
if(TARGET plugin_analyses)
  add_executable(plugin_analyses_bench ${CMAKE_CURRENT_LIST_DIR}/TiledAnalyses_bench.cpp)
  target_link_libraries(plugin_analyses_bench PRIVATE plugin_analyses)
  target_compile_definitions(plugin_analyses_bench PRIVATE
    KD_SOURCE_DIR_VALUE="${PROJECT_SOURCE_DIR}"
    KD_BUILD_DIR_VALUE="${PROJECT_BINARY_DIR}")
endif()
