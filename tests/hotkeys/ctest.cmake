# System-wide hot keys: no other test may hold or press the same keys meanwhile.
set_tests_properties(hotkeys PROPERTIES RUN_SERIAL TRUE)
