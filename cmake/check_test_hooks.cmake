cmake_minimum_required(VERSION 3.25)
# cmake -DSTAMP=... -DFILES="a.exe;b.exe" -P check_test_hooks.cmake
#
# Fails when a program we ship holds the name of a test hook (VLRK_TEST...):
# the hooks are linked into the test build only, and a shipped program that
# read one would let its environment change what it does. Looked for as
# `strings` shows text, and as UTF-16, in which Windows keeps wide names.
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
if(failed)
  file(REMOVE ${STAMP})
  message(FATAL_ERROR "test hook check failed")
endif()
file(TOUCH ${STAMP})
