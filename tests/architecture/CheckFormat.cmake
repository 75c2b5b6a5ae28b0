cmake_minimum_required(VERSION 3.25)
# Fails when a C++ source of the project is not in the house style of
# .clang-format. Run as:
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=/usr/bin/clang-format -P CheckFormat.cmake
# Fix with: scripts/format.sh
set(folders platform res settings model packager app qtkit dialogs views gui tools tests bench fuzz)
set(sources "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/tests/packager/data/")
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file ${sources}
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE result ERROR_VARIABLE problems)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Sources not in the house style (run scripts/format.sh):\n${problems}")
endif()
message(STATUS "Every source is formatted")
