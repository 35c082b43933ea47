# Installs the clap component of the build into a scratch prefix and checks where the
# plug-in lands. Run by ctest with -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=<relative path>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component clap --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${output}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT installed STREQUAL EXPECTED)
  message(FATAL_ERROR "expected exactly ${EXPECTED}, installed: ${installed}")
endif()
