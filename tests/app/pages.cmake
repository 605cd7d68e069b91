# The page view in Qt WebEngine (offscreen).
find_package(Qt6 REQUIRED COMPONENTS Test)
zv_add_test(test_pageview SOURCES pageview_test.cpp LIBS zv_mainwindow Qt6::Test)
target_compile_definitions(test_pageview PRIVATE ZV_TEMPLATES_DIR="${CMAKE_SOURCE_DIR}/templates")
