# Installs the tool and clap components into a scratch prefix and checks that the
# installed tool finds the installed plug-in through CLAP_PATH, as hosts would, and says
# which file it loaded. Run by ctest with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
foreach(component tool clap)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component ${component} --prefix "${PREFIX}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --component ${component} failed: ${output}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${PREFIX}/home")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${PREFIX}/home" "CLAP_PATH=${PREFIX}/lib/clap"
                        "${PREFIX}/bin/tovik" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "plug-in Tovik [0-9.]+ \\(org\\.Velmora\\.Tovik\\)\nfile ${PREFIX}/lib/clap/Tovik\\.clap\n")
  message(FATAL_ERROR "the installed tovik did not find the installed plug-in: ${output}")
endif()
