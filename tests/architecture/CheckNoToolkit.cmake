cmake_minimum_required(VERSION 3.25)
# Fails when a command-line program asks the loader for the window toolkit
# (Qt, X11, OpenGL): every batch build and every pcgtool run would pay for
# loading it. Reads the libraries the programs name as NEEDED.
# Run as: cmake -DREADELF=... -DPROGRAMS=a;b -P CheckNoToolkit.cmake
set(faults "")
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND "${READELF}" --dynamic "${program}" RESULT_VARIABLE result OUTPUT_VARIABLE dynamic
                    ERROR_VARIABLE errors)
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
    # Every program needs the C library: without it the entries were not read.
    if(NOT result EQUAL 0 OR NOT needed MATCHES "libc\\.so")
        message(FATAL_ERROR "cannot read the libraries of ${program} (${result}):\n${errors}${dynamic}")
    endif()
    foreach(entry IN LISTS needed)
        if(entry MATCHES "\\[(libQt|libX11|libxcb|libGL|libEGL)[^\n]*\\]")
            string(APPEND faults "${program}: ${CMAKE_MATCH_0}\n")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "command-line programs that load the window toolkit:\n${faults}")
endif()
