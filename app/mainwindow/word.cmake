# The word-processor document's progress dialog.
target_sources(zv_mainwindow PRIVATE ${CMAKE_CURRENT_LIST_DIR}/frmWordProgress.cpp)
target_link_libraries(zv_mainwindow PUBLIC zv_worddoc)
