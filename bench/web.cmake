# The website run on a project, without windows.
add_executable(sitebench sitebench.cpp)
target_link_libraries(sitebench PRIVATE zv_website zv_store)
if(TARGET zv_templates)
  add_dependencies(sitebench zv_templates)
endif()
