# Script run by CTest: install, configure and build the consumer, run it and
# its host-free C program.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                        -DFATAL_KERNEL_SOURCE=${FATAL_KERNEL_SOURCE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer configure failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer build failed")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "ok")
  message(FATAL_ERROR "consumer run failed: ${out}")
endif()
# The installed kernel library reports on standard error and ends with status 1
# without any host, and loads no host library.
execute_process(COMMAND ${WORK_DIR}/build/fatal_kernel RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "Must have general matrix")
  message(FATAL_ERROR "host-free fatal path: status ${rc}, stderr: ${err}, stdout: ${out}")
endif()
find_program(LDD ldd)
if(LDD)
  execute_process(COMMAND ${LDD} ${WORK_DIR}/build/fatal_kernel OUTPUT_VARIABLE libs)
  if(libs MATCHES "vantrahost|vantragate" OR NOT libs MATCHES "libvantrablas.so.0")
    message(FATAL_ERROR "the installed kernel library loads: ${libs}")
  endif()
endif()
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/prefix/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --libs --cflags vantra RESULT_VARIABLE rc OUTPUT_VARIABLE flags)
  if(NOT rc EQUAL 0 OR NOT flags MATCHES "-lvantramat")
    message(FATAL_ERROR "pkg-config failed: ${flags}")
  endif()
endif()

# The examples of the public interface, built against the installed package
# with find_package(vantra) and with pkg-config, and run.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/examples
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "examples configure failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/examples RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "examples build failed")
endif()
execute_process(COMMAND ${WORK_DIR}/examples/solve_least_squares RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "converged")
  message(FATAL_ERROR "example (find_package) failed: ${rc} ${out} ${err}")
endif()
if(PKG_CONFIG)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vantra OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  find_program(CXX_COMPILER NAMES c++ g++)
  execute_process(COMMAND ${CXX_COMPILER} -std=c++17 ${EXAMPLES_DIR}/solve_least_squares.cpp
                          -o ${WORK_DIR}/solve_pkgconfig ${flags}
                          -Wl,-rpath,${WORK_DIR}/prefix/lib
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "example (pkg-config) build failed: ${err}")
  endif()
  execute_process(COMMAND ${WORK_DIR}/solve_pkgconfig RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "converged")
    message(FATAL_ERROR "example (pkg-config) failed: ${rc} ${out}")
  endif()
endif()
