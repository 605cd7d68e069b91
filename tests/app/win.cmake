# The main window and the project dialogs on a real project (offscreen).
find_package(Qt6 REQUIRED COMPONENTS Test)
zv_add_test(test_mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwindow_test.cpp ${CMAKE_CURRENT_LIST_DIR}/projectdialogs_test.cpp
  LIBS zv_mainwindow Qt6::Test PkgConfig::SQLITE3)
target_compile_definitions(test_mainwindow PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Another program on the window's project: one that holds it, and a rescan.
if(TARGET scanbench AND TARGET zvstore_lock_holder)
  target_compile_definitions(test_mainwindow PRIVATE ZV_SCANBENCH="$<TARGET_FILE:scanbench>"
                             ZV_LOCK_HOLDER="$<TARGET_FILE:zvstore_lock_holder>")
  add_dependencies(test_mainwindow scanbench zvstore_lock_holder)
endif()
