cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DSTAMP=... -DFILES="a.exe;b.exe" -P check_imports.cmake
#
# Fails when a program we ship imports a DLL that a Windows machine may lack.
# Wine cannot show this: Debian's Wine loads its own zlib1.dll into every GUI
# process, so a program that needs it still starts there. Only the import
# tables tell.
#
# The allowed DLLs are on every Windows since 7. A new one comes in only with
# a line saying why it is there.
set(ALLOWED
  KERNEL32.dll   # processes, memory, files, resources
  USER32.dll     # windows, dialogs, messages
  GDI32.dll      # the progress bar's drawing, fonts
  ADVAPI32.dll   # the registry
  SHELL32.dll    # (allowed, not yet used)
  COMCTL32.dll   # (allowed, not yet used)
  msvcrt.dll     # mingw-w64's C run-time
)
string(TOUPPER "${ALLOWED}" allowed_upper)
list(JOIN ALLOWED ", " allowed_text)

set(failed "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${file}: ${OBJDUMP} -p failed: ${errors}")
    set(failed 1)
    continue()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
  if(NOT lines)
    message(SEND_ERROR "${file}: no import table found")
    set(failed 1)
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOUPPER "${dll}" dll_upper)
    if(NOT dll_upper IN_LIST allowed_upper)
      message(SEND_ERROR "${file} imports ${dll}, which Windows does not have "
                         "(allowed: ${allowed_text}); link it statically")
      set(failed 1)
    endif()
  endforeach()
endforeach()
if(failed)
  file(REMOVE ${STAMP})
  message(FATAL_ERROR "import check failed")
endif()
file(TOUCH ${STAMP})
