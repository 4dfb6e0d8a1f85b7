# The Windows window host's tests, cross-built and run under Wine. Windows
# are made only on a display: the suite runs on a private Xvfb, and reports
# a skip (77) where there is none.
include(${CMAKE_SOURCE_DIR}/cmake/WindowsTests.cmake)
add_executable(ketrilo_win32_host_tests win32_host_test.cpp call_protocol_test.cpp)
target_link_libraries(ketrilo_win32_host_tests PRIVATE ketrilo_win32_host GTest::gtest_main
                                                       shell32 advapi32 gdi32 user32)
ketrilo_warnings(ketrilo_win32_host_tests)
# The programs' icon and manifest, which the window host relies on.
ketrilo_windows_resources(ketrilo_win32_host_tests "Ketrilo pencere sınamaları")
set(KETRILO_WINDOWS_TEST_DIR "${PROJECT_SOURCE_DIR}/app/tests/windows")
# The suites that make windows run in a Wine prefix of their own, one at a
# time: a prefix's processes share one Wine server and desktop, and one that
# a display-less test of the suites started cannot make windows on a screen.
set(display_prefix "${CMAKE_CURRENT_BINARY_DIR}/wine-96dpi")
add_test(NAME ketrilo_win32_host_tests
         COMMAND sh "${KETRILO_WINDOWS_TEST_DIR}/at_dpi.sh" ${KETRILO_WINE} "${display_prefix}" 96
                 1280x800 $<TARGET_FILE:ketrilo_win32_host_tests>)
set_tests_properties(ketrilo_win32_host_tests PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                     RESOURCE_LOCK ketrilo_wine_96dpi)
# Once more with the screen at 144 DPI (150 %), in a Wine prefix of its own:
# on a screen the window fits, and the window's first place on a 1920 x 1080
# screen, which it does not fit at that scale.
set(dpi_prefix "${CMAKE_CURRENT_BINARY_DIR}/wine-144dpi")
add_test(NAME ketrilo_win32_host_tests.144dpi
         COMMAND sh "${KETRILO_WINDOWS_TEST_DIR}/at_dpi.sh" ${KETRILO_WINE} "${dpi_prefix}" 144
                 2560x1600 $<TARGET_FILE:ketrilo_win32_host_tests>)
add_test(NAME ketrilo_win32_host_tests.144dpi_1920x1080
         COMMAND sh "${KETRILO_WINDOWS_TEST_DIR}/at_dpi.sh" ${KETRILO_WINE} "${dpi_prefix}" 144
                 1920x1080 $<TARGET_FILE:ketrilo_win32_host_tests>
                 --gtest_filter=Win32Window.OpensAtItsSizes*)
# And on a small screen, smaller at that scale than the window's least size.
add_test(NAME ketrilo_win32_host_tests.144dpi_1366x768
         COMMAND sh "${KETRILO_WINDOWS_TEST_DIR}/at_dpi.sh" ${KETRILO_WINE} "${dpi_prefix}" 144
                 1366x768 $<TARGET_FILE:ketrilo_win32_host_tests>
                 --gtest_filter=Win32Window.OpensAtItsSizes*)
set_tests_properties(ketrilo_win32_host_tests.144dpi ketrilo_win32_host_tests.144dpi_1920x1080
                     ketrilo_win32_host_tests.144dpi_1366x768 PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RESOURCE_LOCK ketrilo_wine_144dpi)
# The WebView2 view driven through the SDK's interfaces by stand-ins of the
# test's own (their unimplemented methods made from the SDK's WebView2.h),
# and the SDK's loader DLL beside the test as beside Ketrilo.exe.
if(KETRILO_HAS_WEBVIEW2)
  set(webview2_header "${KETRILO_WEBVIEW2_SDK}/build/native/include/WebView2.h")
  set(webview2_unimplemented "${CMAKE_CURRENT_BINARY_DIR}/webview2_unimplemented.h")
  add_custom_command(
    OUTPUT "${webview2_unimplemented}"
    COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/app/tests/windows/webview2_unimplemented.py"
            "${webview2_header}" "${webview2_unimplemented}" ICoreWebView2Environment
            ICoreWebView2Controller4 ICoreWebView2_11 ICoreWebView2Settings6
            ICoreWebView2WebMessageReceivedEventArgs2 ICoreWebView2ObjectCollectionView
            ICoreWebView2File ICoreWebView2NavigationStartingEventArgs
            ICoreWebView2NewWindowRequestedEventArgs ICoreWebView2NavigationCompletedEventArgs
            ICoreWebView2ProcessFailedEventArgs ICoreWebView2ContextMenuRequestedEventArgs
            ICoreWebView2ContextMenuTarget
    DEPENDS "${webview2_header}" "${PROJECT_SOURCE_DIR}/app/tests/windows/webview2_unimplemented.py"
    COMMENT "WebView2 stand-ins' unimplemented methods")
  add_executable(ketrilo_webview2_tests webview2_view_test.cpp "${webview2_unimplemented}")
  target_include_directories(ketrilo_webview2_tests PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
  target_link_libraries(ketrilo_webview2_tests PRIVATE ketrilo_webview2 GTest::gtest_main
                                                       ole32 shell32 user32)
  ketrilo_warnings(ketrilo_webview2_tests)
  ketrilo_windows_resources(ketrilo_webview2_tests "Ketrilo WebView2 sınamaları")
  add_custom_command(TARGET ketrilo_webview2_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${webview2_loader_dll}"
            "$<TARGET_FILE_DIR:ketrilo_webview2_tests>/WebView2Loader.dll")
  add_test(NAME ketrilo_webview2_tests
           COMMAND sh "${KETRILO_WINDOWS_TEST_DIR}/at_dpi.sh" ${KETRILO_WINE} "${display_prefix}"
                   96 1280x800 $<TARGET_FILE:ketrilo_webview2_tests>)
  set_tests_properties(ketrilo_webview2_tests PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       RESOURCE_LOCK ketrilo_wine_96dpi)
else()
  ketrilo_windows_skip_test(ketrilo_webview2_tests
    "the WebView2 SDK was not fetched, so Ketrilo.exe has no web view to test")
endif()
ketrilo_windows_skip_test(ketrilo_desktop_tests
  "GLib file addresses and GTK's case-folded globs; ketrilo_win32_host_tests cover the Windows side")

# The programs' icon, version record and manifest, read from their files.
# The same arguments go to a file, one a line, for scripts/windows.sh on a
# machine where CTest cannot list the suites (they run under Wine).
set(resources_check_args --icon "${KETRILO_WINDOWS_ICON}" --version ${PROJECT_VERSION}
    "$<TARGET_FILE:Ketrilo>=$<TARGET_PROPERTY:Ketrilo,KETRILO_FILE_DESCRIPTION>"
    "$<TARGET_FILE:ketrilo-cli>=$<TARGET_PROPERTY:ketrilo-cli,KETRILO_FILE_DESCRIPTION>")
add_test(NAME windows_resources_check
         COMMAND /usr/bin/python3 "${KETRILO_WINDOWS_TEST_DIR}/resources_check.py"
                 ${resources_check_args})
list(JOIN resources_check_args "\n" resources_check_lines)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/windows_resources_check.args"
     CONTENT "${resources_check_lines}\n")
set_tests_properties(windows_resources_check PROPERTIES SKIP_RETURN_CODE 77)

# The system's file dialogs returning Turkish paths, the message boxes of
# Ketrilo.exe without a web view, and a second start of the window host,
# driven by xdotool.
add_executable(dialog_probe "${KETRILO_WINDOWS_TEST_DIR}/dialog_probe.cpp")
target_link_libraries(dialog_probe PRIVATE ketrilo_win32_host ole32 shell32)
ketrilo_warnings(dialog_probe)
# With the program's manifest, so the dialogs are the ones the program shows.
ketrilo_windows_resources(dialog_probe "Ketrilo iletişim kutusu denemesi")
# Beside the page, as Ketrilo.exe is.
add_executable(window_probe "${KETRILO_WINDOWS_TEST_DIR}/window_probe.cpp")
target_link_libraries(window_probe PRIVATE ketrilo_win32_host)
set_target_properties(window_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/..")
add_dependencies(window_probe ketrilo_page)
ketrilo_warnings(window_probe)
ketrilo_windows_resources(window_probe "Ketrilo pencere denemesi")
set(window_check_webview2)
if(KETRILO_HAS_WEBVIEW2)
  set(window_check_webview2 --webview2) # Ketrilo.exe asks through the SDK's loader
endif()
add_test(NAME windows_window_checks
         COMMAND /usr/bin/python3 "${KETRILO_WINDOWS_TEST_DIR}/window_check.py" --wine ${KETRILO_WINE}
                 --probe $<TARGET_FILE:dialog_probe> --program $<TARGET_FILE:Ketrilo>
                 --window $<TARGET_FILE:window_probe> ${window_check_webview2})
set_tests_properties(windows_window_checks PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
