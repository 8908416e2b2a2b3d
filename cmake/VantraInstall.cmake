# Installation: the six libraries (with the dense vector layer, the common
# error layer and the in-process host the gateway links against), their public
# headers, a CMake package configuration and a pkg-config file; and the Scilab
# toolbox files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANTRA_INSTALL_TARGETS)
foreach(t vantracommon vantrahost vantrablas vantramv vantramat vantraprec vantrasor vantralsq vantra vantragate)
  if(TARGET ${t})
    target_include_directories(${t} INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vantra>)
    list(APPEND VANTRA_INSTALL_TARGETS ${t})
  endif()
endforeach()

# The public interface is included as <vantra/vantra.h>.
if(TARGET vantra)
  target_include_directories(vantra INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(FILES ${CMAKE_SOURCE_DIR}/include/vantra/vantra.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantra)
endif()

install(TARGETS ${VANTRA_INSTALL_TARGETS} EXPORT vantraTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(dir common host spblas mv sparse precond nrsor lsq solvers api gateway)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantra/${dir}
          FILES_MATCHING PATTERN "*.h" PATTERN "scilab" EXCLUDE)
endforeach()

install(EXPORT vantraTargets NAMESPACE vantra:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vantra)
file(WRITE ${CMAKE_BINARY_DIR}/vantraConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(BLAS)
include("${CMAKE_CURRENT_LIST_DIR}/vantraTargets.cmake")
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/vantraConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/vantraConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vantra)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vantraConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vantraConfig.cmake ${CMAKE_BINARY_DIR}/vantraConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vantra)

set(VANTRA_PC_LIBS "")
foreach(t vantra vantragate vantralsq vantraprec vantramat vantrasor vantrablas vantramv vantracommon vantrahost)
  if(TARGET ${t})
    string(APPEND VANTRA_PC_LIBS " -l${t}")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/vantra.pc
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/vantra

Name: vantra
Description: Sparse least-squares solvers: AB-GMRES and BA-GMRES with RIF, Greville and NR-SOR preconditioners
Version: ${PROJECT_VERSION}
Libs: -L\${libdir}${VANTRA_PC_LIBS}
Cflags: -I\${prefix}/${CMAKE_INSTALL_INCLUDEDIR} -I\${includedir}
")
install(FILES ${CMAKE_BINARY_DIR}/vantra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET vantra-solve)
  install(TARGETS vantra-solve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The Scilab toolbox: <prefix>/share/vantra/{loader.sce, etc/, demos/, lib/, locales/,
# macros/, jar/, help/}, the layout of the toolbox archive (scripts/toolbox_archive.sh).
set(VANTRA_TOOLBOX_DIR ${CMAKE_INSTALL_DATADIR}/vantra)
install(FILES ${CMAKE_SOURCE_DIR}/loader.sce ${CMAKE_SOURCE_DIR}/DESCRIPTION ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION ${VANTRA_TOOLBOX_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/etc ${CMAKE_SOURCE_DIR}/demos DESTINATION ${VANTRA_TOOLBOX_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/en_US DESTINATION ${VANTRA_TOOLBOX_DIR}/help
        FILES_MATCHING PATTERN "*.xml")
if(TARGET vantra_macros)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/macros/ DESTINATION ${VANTRA_TOOLBOX_DIR}/macros
          FILES_MATCHING PATTERN "lib" PATTERN "*.bin" PATTERN "*.sci" PATTERN "CMakeFiles" EXCLUDE)
endif()
if(TARGET vantra_help)
  install(FILES ${CMAKE_BINARY_DIR}/jar/scilab_en_US_help.jar DESTINATION ${VANTRA_TOOLBOX_DIR}/jar)
endif()
if(TARGET vantra_scilab)
  install(TARGETS vantra_scilab LIBRARY DESTINATION ${VANTRA_TOOLBOX_DIR}/lib)
endif()
