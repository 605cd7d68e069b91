# Element pages rendered without a window: speed and ratio to the templates.
add_executable(pagebench ${CMAKE_CURRENT_LIST_DIR}/pagebench.cpp)
target_link_libraries(pagebench PRIVATE zv_pages zv_html zv_store)
add_dependencies(pagebench zv_templates)
