# The word-processor document of a project, written without a window.
add_executable(docbench ${CMAKE_CURRENT_LIST_DIR}/docbench.cpp)
target_link_libraries(docbench PRIVATE zv_worddoc zv_store)
