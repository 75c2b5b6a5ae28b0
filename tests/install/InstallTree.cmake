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
set(expected bin/crateloom bin/pcgtool share/man/man1/crateloom.1.gz share/man/man1/pcgtool.1.gz
             share/doc/crateloom-cli/copyright share/doc/crateloom-cli/changelog.gz
             share/bash-completion/completions/crateloom share/bash-completion/completions/pcgtool)
if(GUI)
    list(APPEND expected "${DESKTOP}" share/metainfo/com.tarvik.Crateloom.metainfo.xml
         share/applications/crateloom.desktop share/doc/crateloom/copyright share/doc/crateloom/changelog.gz)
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
    # A desktop program that is there but does not start: the command names
    # the place as the system resolves it.
    file(WRITE "${WORK}/${DESKTOP}" "not a program\n")
    file(REAL_PATH "${WORK}" real_work)
    execute_process(COMMAND ${window_start} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(FIND "${errors}" "cannot start the desktop program ${real_work}/${DESKTOP}: " at)
    if(NOT result EQUAL 1 OR at EQUAL -1)
        message(FATAL_ERROR "a desktop program that does not start must be named (${result}):\n${output}${errors}")
    endif()
    file(REMOVE "${WORK}/${DESKTOP}")
    # None at all, as with the command-line package alone.
    set(refusal "crateloom: the desktop program is not installed (it comes with the package crateloom)")
else()
    set(refusal "built without the desktop window")
endif()
execute_process(COMMAND ${window_start} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(FIND "${errors}" "${refusal}" at)
if(result EQUAL 0 OR at EQUAL -1 OR (GUI AND NOT result EQUAL 1))
    message(FATAL_ERROR "a window start without the desktop program must say why and fail (${result}):\n"
                        "${output}${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")

# The command-line package alone: both commands, their pages, completions and
# documents, nothing of the desktop program, and no Qt library needed.
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}" --component cli
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --component cli failed (${result}):\n${errors}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${WORK}" "${WORK}/*")
list(SORT installed)
set(cli_files bin/crateloom bin/pcgtool share/bash-completion/completions/crateloom
              share/bash-completion/completions/pcgtool share/doc/crateloom-cli/changelog.gz
              share/doc/crateloom-cli/copyright share/man/man1/crateloom.1.gz share/man/man1/pcgtool.1.gz)
if(NOT installed STREQUAL cli_files)
    message(FATAL_ERROR "the command-line package holds:\n${installed}\nnot:\n${cli_files}")
endif()
foreach(program bin/crateloom bin/pcgtool)
    execute_process(COMMAND readelf -d "${WORK}/${program}" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "libQt")
        message(FATAL_ERROR "${program} needs Qt:\n${dynamic}")
    endif()
endforeach()
if(GUI)
    execute_process(COMMAND "${WORK}/bin/crateloom" RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 1 OR NOT errors MATCHES "^crateloom: the desktop program is not installed")
        message(FATAL_ERROR "crateloom without the desktop package must say so (${result}): ${errors}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK}")
