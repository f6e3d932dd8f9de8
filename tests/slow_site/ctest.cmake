# Slow and silent sites, on the browsing tests' fixture: their own program, so their waits
# (one of them the whole 30 s silence limit) run beside other tests instead of in the serial
# browse run. Ephemeral ports only, and nothing is read back from the screen.
target_sources(test_slow_site PRIVATE ${CMAKE_SOURCE_DIR}/tests/browse/browse_fixture.cpp)
