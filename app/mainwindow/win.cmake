# The main window's own part: window placement, the project tree, the
# commands and the project dialogs.
target_sources(zv_mainwindow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modForms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sitenodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sitetreemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projectdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogparts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCreateNewProject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFileTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptions.cpp
)
target_link_libraries(zv_mainwindow PUBLIC ZVAdvDlg zv_pages)
