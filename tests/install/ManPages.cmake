cmake_minimum_required(VERSION 3.25)
# Every manual page renders without a single warning from groff.
# Run as: cmake -DPAGES=a.1;b.1 -P ManPages.cmake
foreach(page IN LISTS PAGES)
    execute_process(COMMAND groff -ww -man -Tutf8 "${page}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR output STREQUAL "")
        message(FATAL_ERROR "${page} does not render cleanly (${result}):\n${warnings}")
    endif()
endforeach()
