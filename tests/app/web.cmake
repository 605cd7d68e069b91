# The website progress dialog.
zv_add_test(test_docprogress SOURCES docprogress_test.cpp LIBS zv_mainwindow zv_webfixture)
target_compile_definitions(test_docprogress PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
