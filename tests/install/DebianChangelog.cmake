cmake_minimum_required(VERSION 3.25)
# The Debian changelog made from a CHANGELOG.md: one entry in Debian's format,
# every line within 80 columns, nothing of the text lost, dated by
# SOURCE_DATE_EPOCH.
# Run as: cmake -DSCRIPT=DebianChangelog.cmake -DINPUT=CHANGELOG.md -DWORK=folder -P DebianChangelog.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1700000000
                        ${CMAKE_COMMAND} -DINPUT=${INPUT} -DOUTPUT=${WORK}/changelog -DPACKAGE=demo -DVERSION=1.2.3
                        "-DMAINTAINER=Someone <someone@example.invalid>" -P ${SCRIPT}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the changelog script failed (${result}):\n${errors}")
endif()
file(READ "${WORK}/changelog" text)
set(expected
"demo (1.2.3) unstable; urgency=medium

  [ Unreleased ]
  Faster:
  * A short item; with a semicolon.
  * A long item whose words run well past the eighty columns a Debian changelog
    line may take, so that it must be wrapped, and its second line joins the
    first before the wrap.
  [ 14.0 ]
  * The first release.

 -- Someone <someone@example.invalid>  Tue, 14 Nov 2023 22:13:20 +0000
")
if(NOT text STREQUAL expected)
    message(FATAL_ERROR "the changelog is:\n${text}\nnot:\n${expected}")
endif()
file(REMOVE_RECURSE "${WORK}")
