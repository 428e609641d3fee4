# Fills a template with what a program's --help says, in the form the template needs.
#   cmake -DPROGRAM=... -DTEMPLATE=... -DOUTPUT=... -DHELP_AWK=... [-DAWK=awk] [-DMAN_COMMON=...]
#         [-DPIXLORE_VERSION=...] [-DPIXLORE_RELEASE_DATE=...] -P FillFromHelp.cmake
# The template's @HELP_SYNOPSIS@, @HELP_MAN@, @HELP_HTML@ and @HELP_BASH@ become the
# help text as roff, HTML or bash completion data (see help-text.awk); other @NAME@ words
# become the variables passed with -D.
foreach(var PROGRAM TEMPLATE OUTPUT HELP_AWK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "FillFromHelp.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT AWK)
    set(AWK awk)
endif()

execute_process(COMMAND "${PROGRAM}" --help
    OUTPUT_VARIABLE help_text ERROR_VARIABLE help_error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${help_error}")
endif()
set(help_file "${OUTPUT}.help")
file(WRITE "${help_file}" "${help_text}")

file(READ "${TEMPLATE}" template)
# Text shared by several templates, included where they say @PIXLORE_MAN_COMMON@.
if(MAN_COMMON)
    file(READ "${MAN_COMMON}" PIXLORE_MAN_COMMON)
    string(REGEX REPLACE "\n$" "" PIXLORE_MAN_COMMON "${PIXLORE_MAN_COMMON}")
endif()
foreach(mode synopsis man html bash)
    string(TOUPPER "${mode}" upper)
    if(NOT template MATCHES "@HELP_${upper}@")
        continue()
    endif()
    execute_process(COMMAND "${AWK}" -v mode=${mode} -f "${HELP_AWK}" "${help_file}"
        OUTPUT_VARIABLE HELP_${upper} ERROR_VARIABLE awk_error RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Reading the help of ${PROGRAM} failed: ${awk_error}")
    endif()
    string(REGEX REPLACE "\n$" "" HELP_${upper} "${HELP_${upper}}")
endforeach()
file(REMOVE "${help_file}")

string(CONFIGURE "${template}" filled @ONLY)
file(WRITE "${OUTPUT}.tmp" "${filled}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
