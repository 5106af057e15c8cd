# The controller, the input windows and the component JInkwell, and the
# editor-control library Inkwell.dll built from them.
#
# The sources are compiled once, as an object library: Inkwell.dll is made
# of these objects with the static libraries below them (the text engine,
# the window objects, RectLib, the base library), and the library's own
# tests link the same objects directly (INKWELL_STATIC: nothing imported).
set(INKWELL_CONTROL_SOURCES
  CCharRouter.cpp
  CClickTracker.cpp
  CWheelAccumulator.cpp
  ScrollFigures.cpp
  CEditorWindowInput.cpp
  CSearchWindowInput.cpp
  CGotoLineWindowInput.cpp
  CInkwellWindowParts.cpp
  CINKControl.cpp
  JInkwell.cpp
  JInkwellWndProc.cpp
)
list(TRANSFORM INKWELL_CONTROL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(inkwell_control OBJECT ${INKWELL_CONTROL_SOURCES})
target_compile_definitions(inkwell_control PRIVATE INKWELL_BUILD INTERFACE INKWELL_STATIC)
target_include_directories(inkwell_control PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(inkwell_control PUBLIC inkview inktext inkview_core base Framework)

add_library(Inkwell SHARED $<TARGET_OBJECTS:inkwell_control>)
target_include_directories(Inkwell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(Inkwell PUBLIC Framework base PRIVATE inkview inktext inkview_core
                      user32 gdi32)
set_target_properties(Inkwell PROPERTIES PREFIX "")
