# The DLL a Windows host ships must need nothing beyond Windows itself: every
# library it uses (the C++ runtime, pugixml, JsonCpp, libzip, zlib, uchardet,
# winpthreads) is linked in statically. Reads the import table with objdump
# and fails on any DLL that is not part of the system.
#   cmake -DOBJDUMP=... -DDLL=... -P dll_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${DLL} failed (${rc})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no import table in ${DLL}")
endif()
# What every Windows since 7 has in System32.
set(system kernel32 advapi32 msvcrt user32 shell32 ole32 oleaut32 shlwapi ws2_32
  bcrypt ntdll rpcrt4 userenv psapi secur32 crypt32 version)
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  string(REGEX REPLACE "\\.dll$" "" base "${lower}")
  message(STATUS "imports ${name}")
  if(NOT base IN_LIST system AND NOT base MATCHES "^api-ms-win-")
    list(APPEND foreign ${name})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${DLL} imports DLLs that are not part of Windows: ${foreign}")
endif()
