# The page view (Qt WebEngine) and the element pages behind it.
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
target_sources(zv_mainwindow PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pageview.cpp)
target_link_libraries(zv_mainwindow PUBLIC zv_pages Qt6::WebEngineWidgets)
# PageView has signals of its own.
set_target_properties(zv_mainwindow PROPERTIES AUTOMOC ON)
