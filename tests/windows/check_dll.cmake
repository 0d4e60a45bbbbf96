# cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DDLL=<ZefCalc.dll> -P check_dll.cmake
# Fails unless the DLL is a 32-bit PE DLL that exports exactly
#   1 ZefCalc, 2 _ZefCalc@100, 3 ZefCalib, 4 _ZefCalib@88
# (each plain name at the same address as its decorated one) and imports
# from Windows system DLLs only, so that it loads where no MinGW is installed.
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${DLL}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")

set(errors "")
if(NOT dump MATCHES "file format pei-i386")
  string(APPEND errors "\n  not a 32-bit x86 PE file")
endif()
if(NOT dump MATCHES "\n[\t ]*DLL\n")
  string(APPEND errors "\n  not marked as a DLL")
endif()

# Export address table: "[index] +base[ordinal] rva Export RVA"; name
# pointer table: "[index] name" (index into the address table).
set(section "")
set(imports "")
set(exports "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Export Address Table -- Ordinal Base")
    set(section eat)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section names)
  elseif(line MATCHES "^[^\t ]")
    set(section "")
  endif()
  if(line MATCHES "DLL Name: ([^ ]+)")
    list(APPEND imports "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "eat" AND
         line MATCHES "^[\t ]+\\[ *([0-9]+)\\] \\+base\\[ *([0-9]+)\\] +([0-9a-fA-F]+) Export RVA")
    set(ordinal_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    set(rva_${CMAKE_MATCH_1} "${CMAKE_MATCH_3}")
  elseif(section STREQUAL "names" AND line MATCHES "^[\t ]+\\[ *([0-9]+)\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_2}=${CMAKE_MATCH_1}")
  endif()
endforeach()

set(found "")
foreach(entry IN LISTS exports)
  string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  set(index "${CMAKE_MATCH_2}")
  if(NOT DEFINED ordinal_${index})
    string(APPEND errors "\n  ${name} has no export address entry")
    continue()
  endif()
  list(APPEND found "${ordinal_${index}}:${name}")
  string(MAKE_C_IDENTIFIER "${name}" key)
  set(address_${key} "${rva_${index}}")
endforeach()
list(SORT found)
if(NOT found STREQUAL "1:ZefCalc;2:_ZefCalc@100;3:ZefCalib;4:_ZefCalib@88")
  string(APPEND errors "\n  exports (ordinal:name) are '${found}', expected "
         "1:ZefCalc;2:_ZefCalc@100;3:ZefCalib;4:_ZefCalib@88")
else()
  if(NOT "${address_ZefCalc}" STREQUAL "${address__ZefCalc_100}")
    string(APPEND errors "\n  ZefCalc and _ZefCalc@100 lead to different code")
  endif()
  if(NOT "${address_ZefCalib}" STREQUAL "${address__ZefCalib_88}")
    string(APPEND errors "\n  ZefCalib and _ZefCalib@88 lead to different code")
  endif()
  if("${address_ZefCalc}" STREQUAL "${address_ZefCalib}")
    string(APPEND errors "\n  ZefCalc and ZefCalib are the same code")
  endif()
endif()

# The load-time entry is linked in: it is what asks for no thread calls.
if(NOT dump MATCHES "DisableThreadLibraryCalls")
  string(APPEND errors "\n  DisableThreadLibraryCalls is not imported: no DllMain of ours?")
endif()

# Windows itself and its C runtimes (msvcrt, or the UCRT and its API sets).
if(imports STREQUAL "")
  string(APPEND errors "\n  no import table found")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    string(APPEND errors "\n  imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()

if(NOT errors STREQUAL "")
  message(FATAL_ERROR "${DLL}:${errors}")
endif()
message(STATUS "exports: ${found}")
message(STATUS "imports: ${imports}")
