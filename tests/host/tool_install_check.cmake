# Installs the tool and clap components into a scratch prefix and checks that the
# installed tool finds the installed plug-in by itself. Run by ctest with
# -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
foreach(component tool clap)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component ${component} --prefix "${PREFIX}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --component ${component} failed: ${output}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/tovik" info RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "org\\.Velmora\\.Tovik")
  message(FATAL_ERROR "the installed tovik did not find the installed plug-in: ${output}")
endif()
