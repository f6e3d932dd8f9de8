# The welcome box is read back from the screen: no other test's windows may lie over it.
set_tests_properties(welcome PROPERTIES RUN_SERIAL TRUE)
