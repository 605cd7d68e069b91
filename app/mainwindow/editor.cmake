# The description editor: the Qt-free load and save of an element's two texts
# (a small library of its own, beside the pages library), the editor window,
# its panes and its toolbar lists.
add_library(zv_descriptions STATIC ${CMAKE_SOURCE_DIR}/app/pages/descriptions.cpp)
target_include_directories(zv_descriptions PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zv_descriptions PUBLIC zv_db zv_core)

# The build runs no automatic moc: the two headers with signals are wrapped here.
qt_wrap_cpp(ZV_EDITOR_MOC
  ${CMAKE_CURRENT_LIST_DIR}/editpane.h
  ${CMAKE_CURRENT_LIST_DIR}/frmEditHTML.h)
target_sources(zv_mainwindow PRIVATE
  ${ZV_EDITOR_MOC}
  ${CMAKE_CURRENT_LIST_DIR}/editlists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editpane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEditHTML.cpp
)
target_link_libraries(zv_mainwindow PUBLIC zv_descriptions)
