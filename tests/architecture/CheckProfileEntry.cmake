cmake_minimum_required(VERSION 3.25)
# Fails when code other than qtkit/FrameworkProfile.cpp opens QSettings: the
# window profile's keys and value types have one home, so a saved profile
# keeps working whoever reads it. Run as: cmake -DSOURCE_DIR=... -P CheckProfileEntry.cmake
set(entry "qtkit/FrameworkProfile.cpp")
set(code_folders app dialogs gui platform model packager qtkit res settings tools views)

set(faults "")
foreach(folder IN LISTS code_folders)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
        if(relative STREQUAL entry)
            continue()
        endif()
        file(STRINGS "${source}" uses REGEX "QSettings")
        foreach(line IN LISTS uses)
            if(NOT line MATCHES "^[ \t]*//")
                string(APPEND faults "${relative}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "QSettings used outside ${entry}; go through qtkit::CFrameworkProfile:\n${faults}")
endif()
message(STATUS "Only ${entry} opens QSettings")
