# The sample site listens on fixed loopback ports: tests that serve it take this lock.
set_tests_properties(sample_site PROPERTIES RESOURCE_LOCK fablewick_sample_site_ports)

# sample-site/serve itself (Python, run natively).
find_program(FABLEWICK_PYTHON3 python3)
if(FABLEWICK_PYTHON3)
  add_test(NAME sample_site_serve
           COMMAND ${FABLEWICK_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/sample_site/serve_test.py
                   ${CMAKE_SOURCE_DIR}/sample-site/serve ${CMAKE_BINARY_DIR}/sample-site-test)
  set_tests_properties(sample_site_serve PROPERTIES TIMEOUT 120
                       RESOURCE_LOCK fablewick_sample_site_ports)
endif()
