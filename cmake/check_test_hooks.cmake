cmake_minimum_required(VERSION 3.25)
# cmake -DSTAMP=... [-DFILES="a.exe;b.exe"] [-DNM=nm -DPROGRAMS="a;b"] [-DMAPS="a.map"]
#   -P check_test_hooks.cmake
#
# Fails when a program we ship carries a test hook. FILES: programs that may
# not hold the name of a hook's environment variable (VLRK_TEST...): the
# hooks are linked into the test build only, and a shipped program that read
# one would let its environment change what it does. Looked for as `strings`
# shows text, and as UTF-16, in which Windows keeps wide names. PROGRAMS
# (read by NM) and MAPS (the linker's maps of stripped programs) may not
# define a function of the test-only side of a link-time seam: each name
# below is defined only there (file-local or not: main's DOS layer had its
# log writer file-local).
set(hook_functions
  # startup/test_hooks.h: the installer's state looked at or substituted.
  SubstituteMessageTable PayloadHeld AgreementFontHeld SetPayloadLanes PayloadLanesInUse
  # platform/dos/dos3call_hooked.cpp: the DOS layer's faults and call log.
  Logged InjectedFault issued_long_file_name_function
  # platform/emulated/faults_hooked.cpp: the emulated Windows' call faults.
  CallFaults::fail)

set(needle "VLRK_TEST")
string(HEX "${needle}" narrow)
string(REGEX REPLACE "(..)" "\\100" wide "${narrow}")
# holds_bytes(HEX NEEDLE OUT): whether the bytes NEEDLE (in hex) are in HEX;
# a match at an odd digit straddles two bytes and is looked past.
function(holds_bytes hex needle out)
  set(${out} FALSE PARENT_SCOPE)
  while(TRUE)
    string(FIND "${hex}" "${needle}" at)
    if(at EQUAL -1)
      return()
    endif()
    math(EXPR odd "${at} % 2")
    if(odd EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    math(EXPR next "${at} + 1")
    string(SUBSTRING "${hex}" ${next} -1 hex)
  endwhile()
endfunction()

set(failed "")
foreach(file IN LISTS FILES)
  file(READ ${file} content HEX)
  holds_bytes("${content}" "${narrow}" in_narrow)
  holds_bytes("${content}" "${wide}" in_wide)
  if(in_narrow OR in_wide)
    message(SEND_ERROR "${file} holds \"${needle}\": a test hook is linked into a shipped program")
    set(failed 1)
  endif()
endforeach()

# hook_functions_in(TEXT WHERE): reports each hook function TEXT (symbols
# demangled, as `nm -C` and the MinGW linker's map spell them) defines.
function(hook_functions_in text where)
  foreach(name IN LISTS hook_functions)
    string(REGEX MATCH "[^\n]*[^A-Za-z0-9_\n]${name}\\([^\n]*" line "${text}")
    if(line)
      string(STRIP "${line}" line)
      message(SEND_ERROR "${where} defines the test hook ${name} (${line}): "
                         "its test-only side is linked into a shipped program")
      set(failed 1 PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${NM} -C --defined-only ${program} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${NM} could not read ${program}")
    set(failed 1)
  endif()
  hook_functions_in("${symbols}" "${program}")
endforeach()
foreach(map IN LISTS MAPS)
  file(READ ${map} symbols)
  hook_functions_in("${symbols}" "${map}")
endforeach()

if(failed)
  file(REMOVE ${STAMP})
  message(FATAL_ERROR "test hook check failed")
endif()
file(TOUCH ${STAMP})
