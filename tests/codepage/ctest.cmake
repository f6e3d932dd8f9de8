# The same program twice: under the Chinese code page it keeps the reference pixels, under
# another locale (the wrapper's FABLEWICK_WINE_LOCALE) it draws again and compares.
add_test(NAME codepage_936 COMMAND test_codepage WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(codepage_936 PROPERTIES TIMEOUT 300 FIXTURES_SETUP codepage_reference
  ENVIRONMENT "FABLEWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR};FABLEWICK_BUILD_DIR=${CMAKE_BINARY_DIR};FABLEWICK_CODEPAGE_ROLE=reference")
set_property(TEST codepage APPEND PROPERTY ENVIRONMENT "FABLEWICK_WINE_LOCALE=C.UTF-8")
set_tests_properties(codepage PROPERTIES FIXTURES_REQUIRED codepage_reference)
