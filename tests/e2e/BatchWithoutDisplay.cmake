cmake_minimum_required(VERSION 3.25)
# A batch build needs no display and never starts the toolkit: with DISPLAY,
# WAYLAND_DISPLAY and QT_QPA_PLATFORM unset it must build the example.
# Run as: cmake -DCRATELOOM=... -DEXAMPLE=... -DWORK=... -P BatchWithoutDisplay.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/config" "${WORK}/state" "${WORK}/data" "${WORK}/cache")
file(COPY "${EXAMPLE}/" DESTINATION "${WORK}/demo")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            XDG_CONFIG_HOME=${WORK}/config XDG_STATE_HOME=${WORK}/state XDG_DATA_HOME=${WORK}/data
            XDG_CACHE_HOME=${WORK}/cache
            "${CRATELOOM}" -b "${WORK}/demo/Demo.vtp"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "Package built successfully!" OR NOT EXISTS "${WORK}/demo/built/Demo.pcg")
    message(FATAL_ERROR "batch build without a display failed (${result}):\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
