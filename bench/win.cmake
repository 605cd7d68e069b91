# treebench DOC: the project tree's build against reading its rows alone.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(treebench ${CMAKE_CURRENT_LIST_DIR}/treebench.cpp)
target_link_libraries(treebench PRIVATE zv_mainwindow Qt6::Test)
