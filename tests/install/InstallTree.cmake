cmake_minimum_required(VERSION 3.25)
# Installs the build into a throwaway prefix and checks that both programs,
# their manual pages and completions and (with the desktop program) the
# metainfo are where the system looks for them, and that the installed
# "crateloom" hands the window to the installed desktop program.
# Run as: cmake -DBUILD=... -DWORK=... -DGUI=ON|OFF -DDESKTOP=libexec/.../program -P InstallTree.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${errors}")
endif()
set(expected bin/crateloom bin/pcgtool share/man/man1/crateloom.1 share/man/man1/pcgtool.1
             share/bash-completion/completions/crateloom share/bash-completion/completions/pcgtool)
if(GUI)
    list(APPEND expected "${DESKTOP}" share/metainfo/com.tarvik.Crateloom.metainfo.xml
         share/applications/crateloom.desktop)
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
execute_process(COMMAND "${WORK}/bin/crateloom" --help RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^Usage: crateloom")
    message(FATAL_ERROR "the installed crateloom does not answer --help (${result}): ${output}")
endif()

# A window start: the command becomes whatever program is at the desktop
# program's place, here one that shows the command line it was given.
set(window_start "${WORK}/bin/crateloom" -style fusion "${WORK}/My Project.vtp")
if(GUI)
    file(WRITE "${WORK}/${DESKTOP}" "#!/bin/sh\necho \"desktop: $*\"\n")
    file(CHMOD "${WORK}/${DESKTOP}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${window_start} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "desktop: -style fusion ${WORK}/My Project.vtp\n" OR errors)
        message(FATAL_ERROR "the installed crateloom does not start the installed desktop program (${result}):\n"
                            "${output}${errors}")
    endif()
    file(REMOVE "${WORK}/${DESKTOP}")
    # The command names the place as the system resolves it.
    file(REAL_PATH "${WORK}" real_work)
    set(refusal "cannot start the desktop program ${real_work}/${DESKTOP}: ")
else()
    set(refusal "built without the desktop window")
endif()
execute_process(COMMAND ${window_start} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(FIND "${errors}" "${refusal}" at)
if(result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "a window start without the desktop program must say why and fail (${result}):\n"
                        "${output}${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
