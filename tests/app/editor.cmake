# The description editor: the load and save of the texts, and the window.
zv_add_test(test_descriptions SOURCES descriptions_test.cpp LIBS zv_descriptions zv_store)
zv_add_test(test_editor SOURCES editor_test.cpp LIBS zv_mainwindow zv_pages)
target_compile_definitions(test_editor PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
