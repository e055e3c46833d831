# Builds tests/win32 with the MinGW-w64 cross compiler as part of the Linux
# build and runs its test program under wine64 from ctest.
include(ExternalProject)
find_program(PUNCHLY_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(PUNCHLY_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib/wine64 NO_DEFAULT_PATH)
find_program(PUNCHLY_WINE64 NAMES wine64 wine)
set(PUNCHLY_GTEST_SOURCE /usr/src/googletest)
set(cross_dir ${PROJECT_BINARY_DIR}/win32-cross)

if(PUNCHLY_MINGW_CXX AND EXISTS ${PUNCHLY_GTEST_SOURCE}/CMakeLists.txt)
  set(launcher "")
  if(PUNCHLY_CCACHE)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${PUNCHLY_CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${PUNCHLY_CCACHE})
  endif()
  ExternalProject_Add(punchly_win32_cross
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${cross_dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DPUNCHLY_VERSION=${PROJECT_VERSION}
      -DPUNCHLY_WERROR=${PUNCHLY_WERROR}
      -DGTEST_SOURCE_DIR=${PUNCHLY_GTEST_SOURCE}
      ${launcher}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)
  add_test(NAME win32_layer_under_wine
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-under-wine ${cross_dir}/test_win32.exe)
  set_tests_properties(win32_layer_under_wine PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "PUNCHLY_WINE64=${PUNCHLY_WINE64};WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix")
  # The Qt adapter above the layer is compiled for syntax against the host's
  # Qt headers too (the full Windows build is scripts/build-windows). Qt's
  # headers come in as system headers: some of their friend declarations trip
  # MinGW's dllimport warning, which is Qt's and not the adapter's.
  set(adapter_dir ${PROJECT_SOURCE_DIR}/src/platform/win32)
  set(qt_includes "$<TARGET_PROPERTY:Qt6::Network,INTERFACE_INCLUDE_DIRECTORIES>")
  add_test(NAME win32_qt_adapter_syntax
    COMMAND ${PUNCHLY_MINGW_CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror
      -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -I${PROJECT_SOURCE_DIR}/src -I${adapter_dir} "-isystem$<JOIN:${qt_includes},;-isystem>"
      ${adapter_dir}/QtSystem.cpp ${adapter_dir}/QtSingleInstance.cpp ${adapter_dir}/QtExceptionHooks.cpp
    COMMAND_EXPAND_LISTS)
  # The tablet module as a Qt without Qt WebSockets builds it, likewise. Qt's
  # headers come in as system headers: some of their friend declarations trip
  # MinGW's dllimport warning, which is Qt's and not the module's.
  set(tablet_dir ${PROJECT_SOURCE_DIR}/src/tablet)
  add_test(NAME win32_websocket_module_syntax
    COMMAND ${PUNCHLY_MINGW_CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DPUNCHLY_OWN_WEBSOCKET
      -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -I${PROJECT_SOURCE_DIR}/src
      "-isystem$<JOIN:${qt_includes},;-isystem>"
      ${tablet_dir}/TabletWebSocket.cpp ${tablet_dir}/WebSocketEngine.cpp
    COMMAND_EXPAND_LISTS)
else()
  # install-deps provides both; a machine without them cannot check the
  # Windows layer, which is a failure, not a skip.
  add_test(NAME win32_layer_under_wine COMMAND ${CMAKE_COMMAND} -E echo
    "win32_layer_under_wine: x86_64-w64-mingw32-g++-posix or ${PUNCHLY_GTEST_SOURCE} missing; run scripts/install-deps")
  set_tests_properties(win32_layer_under_wine PROPERTIES WILL_FAIL ON)
endif()
foreach(t win32_layer_under_wine win32_qt_adapter_syntax win32_websocket_module_syntax)
  if(TEST ${t})
    set_property(TEST ${t} APPEND PROPERTY LABELS wine)
  endif()
endforeach()
