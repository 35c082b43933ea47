# Our VST3 test host: the library the tests link, and vst3_render, the program the Windows
# tests run under Wine. Included by tests/vst3 (Linux) and tests/win_vst3 (Windows).
set(vst3_test_dir ${PROJECT_SOURCE_DIR}/tests/vst3)
add_library(tovik_vst3_test_host STATIC
  ${vst3_test_dir}/host_objects.cpp
  ${vst3_test_dir}/renders.cpp
  ${vst3_test_dir}/vst3_host.cpp
  ${PROJECT_SOURCE_DIR}/formats/vst3/text16.cpp)
target_include_directories(tovik_vst3_test_host SYSTEM PUBLIC ${TOVIK_TRAVESTY_DIR})
target_include_directories(tovik_vst3_test_host PUBLIC ${vst3_test_dir})
target_link_libraries(tovik_vst3_test_host PUBLIC tovik_cli tovik_host tovik_options)

add_executable(vst3_render ${vst3_test_dir}/vst3_render_tool.cpp)
target_link_libraries(vst3_render PRIVATE tovik_vst3_test_host)
add_dependencies(vst3_render tovik_vst3)
