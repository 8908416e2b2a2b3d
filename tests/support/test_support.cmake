# The shared test-support library: sparse triplets and their conversions,
# Matrix Market and Harwell-Boeing loading, fixed-seed generators, host
# variables (vantra_test_support), child processes with captured streams
# (vantra_test_child), and the dense LAPACK least-squares references
# (vantra_test_lapack, defined only when LAPACK is found).
#
# Test and benchmark areas include this file before they use the targets:
#   include(${CMAKE_SOURCE_DIR}/tests/support/test_support.cmake)
#   if(TARGET vantra_test_lapack) ... endif()
# The first include defines the targets; later ones do nothing. LAPACK is
# looked for here and nowhere else.
include_guard(GLOBAL)

set(VANTRA_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(vantra_test_support STATIC
            ${VANTRA_TEST_SUPPORT_DIR}/triplets.cpp
            ${VANTRA_TEST_SUPPORT_DIR}/matrix_files.cpp
            ${VANTRA_TEST_SUPPORT_DIR}/generators.cpp)
target_link_libraries(vantra_test_support PUBLIC vantramat vantramv vantrahost)
set_target_properties(vantra_test_support PROPERTIES
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/support)

# Child processes with captured streams (no library of ours needed).
add_library(vantra_test_child STATIC ${VANTRA_TEST_SUPPORT_DIR}/child_process.cpp)
set_target_properties(vantra_test_child PROPERTIES
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/support)

find_package(LAPACK QUIET)
if(LAPACK_FOUND)
  add_library(vantra_test_lapack STATIC ${VANTRA_TEST_SUPPORT_DIR}/lapack_reference.cpp)
  # Plain library paths (not an imported target) so that every directory can
  # link the target, whichever directory included this file first.
  target_link_libraries(vantra_test_lapack PUBLIC vantra_test_support ${LAPACK_LIBRARIES})
  set_target_properties(vantra_test_lapack PROPERTIES
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/support)
else()
  message(STATUS "LAPACK not found: tests against a dense LAPACK reference are not built")
endif()
