# The main window and the project dialogs on a real project (offscreen).
find_package(Qt6 REQUIRED COMPONENTS Test)
zv_add_test(test_mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_test.cpp ${CMAKE_CURRENT_LIST_DIR}/projectdialogs_test.cpp
  LIBS zv_mainwindow Qt6::Test PkgConfig::SQLITE3)
target_compile_definitions(test_mainwindow PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
