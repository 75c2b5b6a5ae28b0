# One INTERFACE target that carries the language standard, the warnings and the
# sanitizer flags for every target of the project.
add_library(crateloom_common INTERFACE)
target_compile_features(crateloom_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # -Wformat=2: a printf-style call with a format that is no literal (which
    # the compiler cannot check) is refused; messages go through res::Format.
    target_compile_options(crateloom_common INTERFACE -Wall -Wextra -Wpedantic -Wformat=2)
    # C++ casts say which conversion is meant; a cast that drops const, a
    # polymorphic class without a virtual destructor and an overload that
    # hides a virtual function are faults more often than not.
    target_compile_options(crateloom_common INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wcast-qual -Wnon-virtual-dtor -Woverloaded-virtual>)
    if(CRATELOOM_WERROR)
        target_compile_options(crateloom_common INTERFACE -Werror)
    endif()
    if(CRATELOOM_SANITIZE)
        target_compile_options(crateloom_common INTERFACE
            -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(crateloom_common INTERFACE -fsanitize=address,undefined)
    endif()
    if(CRATELOOM_SANITIZE_THREAD)
        target_compile_options(crateloom_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(crateloom_common INTERFACE -fsanitize=thread)
    endif()
    # Coverage instrumentation for libFuzzer; only the fuzz targets link its main.
    if(CRATELOOM_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(crateloom_common INTERFACE -fsanitize=fuzzer-no-link)
        target_link_options(crateloom_common INTERFACE -fsanitize=fuzzer-no-link)
    endif()
endif()

# Qt strictness for the GUI targets: no implicit string conversions, no keywords.
add_library(crateloom_qt_strict INTERFACE)
target_compile_definitions(crateloom_qt_strict INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
