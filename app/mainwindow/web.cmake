# The website documentation: its progress dialog over the Qt-free run.
target_sources(zv_mainwindow PRIVATE frmDocumentationProgress.cpp)
target_link_libraries(zv_mainwindow PUBLIC zv_website)
