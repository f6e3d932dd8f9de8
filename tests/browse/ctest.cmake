# The start-up tests serve the sample site on its fixed loopback ports.
set_tests_properties(browse PROPERTIES RUN_SERIAL TRUE)
