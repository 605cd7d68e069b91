# The description editor: the load and save of the texts, and the window.
zv_add_test(test_descriptions SOURCES descriptions_test.cpp LIBS zv_descriptions zv_store)
