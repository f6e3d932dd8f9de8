# Screenshots copy from the screen: no other test's windows may lie over them meanwhile.
set_tests_properties(windows PROPERTIES RUN_SERIAL TRUE)
