# The word-processor document's progress dialog, with fake runs and the real
# one on a small project.
zv_add_test(test_wordprogress SOURCES wordprogress_test.cpp LIBS zv_mainwindow zv_docxread)
target_compile_definitions(test_wordprogress PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
