# The modal test clicks through the system's input queue at screen points: no other test's
# windows may lie there meanwhile.
set_tests_properties(toolkit PROPERTIES RUN_SERIAL TRUE)
