# The main window's own part: window placement, the project tree, the
# commands and the project dialogs.
target_sources(zv_mainwindow PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/modForms.cpp
)
