# Skinned windows are read back from the screen: no other test's windows may lie over them.
set_tests_properties(skin PROPERTIES RUN_SERIAL TRUE)
