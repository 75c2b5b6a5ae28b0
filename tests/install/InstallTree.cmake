cmake_minimum_required(VERSION 3.25)
# Installs the build into a throwaway prefix and checks that both programs,
# their manual pages and completions and (with the desktop program) the
# metainfo are where the system looks for them.
# Run as: cmake -DBUILD=... -DWORK=... -DGUI=ON|OFF -P InstallTree.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${errors}")
endif()
set(expected bin/crateloom bin/pcgtool share/man/man1/crateloom.1 share/man/man1/pcgtool.1
             share/bash-completion/completions/crateloom share/bash-completion/completions/pcgtool)
if(GUI)
    list(APPEND expected share/metainfo/com.tarvik.Crateloom.metainfo.xml share/applications/crateloom.desktop)
endif()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${WORK}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND "${WORK}/bin/pcgtool" --version RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^pcgtool ")
    message(FATAL_ERROR "the installed pcgtool does not run (${result}): ${output}")
endif()
file(REMOVE_RECURSE "${WORK}")
