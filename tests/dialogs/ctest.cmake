# The sample site's fixed ports and the system-wide Left and Right keys: nothing else at once.
set_tests_properties(dialogs PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK fablewick_sample_site_ports)
