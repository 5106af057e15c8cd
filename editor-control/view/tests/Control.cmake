# Tests of the controller, the input windows and the component. The first
# program links the library's objects directly and runs pure tests and
# tests of real windows on the test display; the second links Inkwell.dll
# as the editor program does and calls every export across the boundary.
qb_add_test(inkwell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ControlTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputTablesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorInputTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowProcTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControllerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BarInputTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClipboardTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzOp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/CFuzzHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzRun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/ScreenGrab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/tests/FuzzTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControllerOracleTests.cpp
  LIBS inkwell_control inkview_testsupport
  TIMEOUT 600)

# Linked against Inkwell.dll only (with the framework DLL and the program's
# own copy of the base library), as Quillbox.exe is.
qb_add_test(inkwell_abi_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/abi/AbiTests.cpp
  LIBS Inkwell)

# Both programs use the display's focus, the keyboard state and the
# clipboard, which other test programs running at the same time would take
# away from them.
set_tests_properties(inkwell_tests inkwell_abi_tests PROPERTIES RUN_SERIAL TRUE)
