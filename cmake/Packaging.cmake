# The Windows installer (CPack with NSIS; `cpack --preset windows-nsis`).
# It installs for all users under Program Files, with the Qt, libcurl and
# OpenSSL libraries in the program's own folder, which the loader searches
# first; it changes no PATH and writes no Run value: starting with Windows is
# the settings dialog's choice, made per user.
install(TARGETS PunchlyPos2 RUNTIME DESTINATION .)
# The libraries vcpkg copied beside the executable, and Qt's plugins.
install(DIRECTORY $<TARGET_FILE_DIR:PunchlyPos2>/ DESTINATION . FILES_MATCHING PATTERN "*.dll")
qt_generate_deploy_app_script(TARGET PunchlyPos2 OUTPUT_SCRIPT punchly_deploy NO_UNSUPPORTED_PLATFORM_ERROR)
install(SCRIPT ${punchly_deploy})
# The tablet's WebSocket module, loaded from the program's folder at the first
# connect, and the Qt libraries only it links (the deploy script follows the
# program's own links, which no longer include them).
install(TARGETS punchly_websocket LIBRARY DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Network> DESTINATION .)
if(NOT PUNCHLY_OWN_WEBSOCKET)
  install(FILES $<TARGET_FILE:Qt6::WebSockets> DESTINATION .)
endif()
# Qt's TLS back-ends, which Qt Network loads as plug-ins from "tls" beside it.
foreach(backend Qt6::QSchannelBackendPlugin Qt6::QTlsBackendOpenSSLPlugin)
  if(TARGET ${backend})
    install(FILES $<TARGET_FILE:${backend}> DESTINATION tls)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME "PunchlyPos2")
set(CPACK_PACKAGE_VENDOR "Vendrix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Vendrix\\PunchlyPos2")
set(CPACK_PACKAGE_EXECUTABLES "PunchlyPos2" "펀칠리 적립")
set(CPACK_GENERATOR NSIS)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_DISPLAY_NAME "펀칠리 적립")
set(CPACK_NSIS_PACKAGE_NAME "PunchlyPos2")
set(CPACK_NSIS_INSTALLED_ICON_NAME "PunchlyPos2.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME "Uninstall PunchlyPos2")
# For every user of the machine (the template asks for elevation): shortcuts
# and the uninstaller entry in the all-users places.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetShellVarContext all")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "SetShellVarContext all")
include(CPack)
