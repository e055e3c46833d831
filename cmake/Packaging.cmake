# The Windows program folder (`cmake --install`) and its installer (CPack
# with NSIS). The installer installs for all users under Program Files, with
# every library and Qt plug-in in the program's own folder, which the loader
# searches first; it changes no PATH and writes no Run value: starting with
# Windows is the settings dialog's choice, made per user.
install(TARGETS PunchlyPos2 RUNTIME DESTINATION .)
# The tablet's WebSocket module, loaded from the program's folder at the first
# connect, and the Qt library only it links.
install(TARGETS punchly_websocket LIBRARY DESTINATION .)

if(MINGW)
  # Qt built without its deployment tool: the libraries and plug-ins the
  # program loads are named here. Qt finds plug-ins in the folders beside the
  # executable (platforms/, styles/, tls/).
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    $<TARGET_FILE:Qt6::Network> $<TARGET_FILE:CURL::libcurl> ${PUNCHLY_MINGW_RUNTIME}
    DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  endif()
else()
  # MSVC with vcpkg: the libraries vcpkg copied beside the executable, and
  # Qt's own deployment for the plug-ins.
  install(DIRECTORY $<TARGET_FILE_DIR:PunchlyPos2>/ DESTINATION . FILES_MATCHING PATTERN "*.dll")
  qt_generate_deploy_app_script(TARGET PunchlyPos2 OUTPUT_SCRIPT punchly_deploy NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${punchly_deploy})
  install(FILES $<TARGET_FILE:Qt6::Network> DESTINATION .)
  if(NOT PUNCHLY_OWN_WEBSOCKET)
    install(FILES $<TARGET_FILE:Qt6::WebSockets> DESTINATION .)
  endif()
endif()
# Qt's TLS back-ends, which Qt Network loads as plug-ins from "tls" beside it.
foreach(backend Qt6::QSchannelBackendPlugin Qt6::QTlsBackendOpenSSLPlugin)
  if(TARGET ${backend})
    install(FILES $<TARGET_FILE:${backend}> DESTINATION tls)
  endif()
endforeach()

if(MINGW AND CMAKE_STRIP)
  # The libraries come with their debug information (the C++ runtime's alone
  # is 23 MB), which nothing on a shop's PC reads: the program folder and the
  # installer go without it. Runs last, over everything installed above.
  install(CODE "
    file(GLOB_RECURSE punchly_binaries
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
    foreach(binary IN LISTS punchly_binaries)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${binary}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"strip failed on \${binary}\")
      endif()
    endforeach()")
endif()

set(CPACK_PACKAGE_NAME "PunchlyPos2")
set(CPACK_PACKAGE_VENDOR "Vendrix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Vendrix\\PunchlyPos2")
set(CPACK_PACKAGE_EXECUTABLES "PunchlyPos2" "펀칠리 적립")
set(CPACK_GENERATOR NSIS)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_DISPLAY_NAME "펀칠리 적립")
set(CPACK_NSIS_PACKAGE_NAME "PunchlyPos2")
set(CPACK_NSIS_INSTALLED_ICON_NAME "PunchlyPos2.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME "Uninstall PunchlyPos2")
# A 64-bit installer (it installs a 64-bit program), in Unicode for the
# Korean names of its pages and shortcuts.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# For every user of the machine (the template asks for elevation): shortcuts
# and the uninstaller entry in the all-users places.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetShellVarContext all")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "SetShellVarContext all")
# Start the program when the installer ends (the finish page's check box;
# a silent install starts it from the installed folder).
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "PunchlyPos2.exe")
include(CPack)
