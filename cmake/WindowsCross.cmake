# The Windows program cross built with MinGW-w64 (scripts/build-windows).
# Qt and libcurl come from the libraries that script builds; the header-only
# parts (nlohmann/json, Boost.Stacktrace) are Debian's own headers, reached
# through a folder that holds only them (PUNCHLY_HOST_HEADERS), never through
# the host's whole /usr/include.
set(PUNCHLY_HOST_HEADERS "" CACHE PATH "A folder with the host's boost/ and nlohmann/ headers")
if(NOT PUNCHLY_HOST_HEADERS)
  message(FATAL_ERROR "A MinGW-w64 build needs PUNCHLY_HOST_HEADERS (scripts/build-windows sets it)")
endif()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${PUNCHLY_HOST_HEADERS}/nlohmann-include)
set(nlohmann_json_FOUND TRUE)

# Boost.Stacktrace header-only on the debugger engine (dbgeng), which every
# Windows has.
add_library(Boost::stacktrace_windbg INTERFACE IMPORTED)
set_target_properties(Boost::stacktrace_windbg PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${PUNCHLY_HOST_HEADERS}/boost-include
  INTERFACE_COMPILE_DEFINITIONS BOOST_STACKTRACE_USE_WINDBG
  INTERFACE_LINK_LIBRARIES "dbgeng;ole32")
set(PUNCHLY_STACKTRACE_HEADER_ONLY ON)

# The GCC runtime DLLs the program and Qt need beside them.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "MinGW-w64 runtime ${dll} not found")
  endif()
  list(APPEND PUNCHLY_MINGW_RUNTIME "${path}")
endforeach()
