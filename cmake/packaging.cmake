# Release packaging: what `cmake --install` puts where, and CPack's settings for the packages.
#
#   Linux (native or cross)  respx-7waves_<version>_<arch>.deb   (cpack -G DEB)
#     /usr/bin/respx_7waves, /usr/bin/respx_gather       stripped
#     /usr/share/man/man1/respx_7waves.1.gz              gzip -9n
#     /usr/share/man/man1/respx_gather.1.gz
#     /usr/share/doc/respx-7waves/                       README.md.gz, copyright, changelog.gz
#     /usr/share/respx-7waves/examples/quake33.csv
#     /usr/share/respx-7waves/viewer/spectra.html
#   Windows (MinGW-w64)      respx_7waves-<version>-win64.zip     (cpack -G ZIP)
#     respx_7waves-<version>-win64/  respx_7waves.exe, respx_gather.exe, README.txt, LICENSES.txt and
#                                    run_all.bat (CR LF), respx_gather.1, quake33.csv,
#                                    spectra.html
#
# Every artifact takes its version from project(). The Makefile's package targets build the
# program, then run cpack in the build folder.

set(RESPX_DEBIAN_NAME respx-7waves)  # Debian package names allow no underscore
set(RESPX_MAINTAINER
    "respx_7waves maintainers <maintainers@users.noreply.c-seed-0055cd14.example>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
set(RESPX_STAGE ${CMAKE_BINARY_DIR}/packaging)  # files made for the packages at configure time
file(MAKE_DIRECTORY ${RESPX_STAGE})

# Packages hold what is installed; `make program` and cpack build the program themselves, so
# installing need not build everything else (tests, benchmarks) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# Compresses `source` into ${RESPX_STAGE}/`name` as Debian wants it: gzip -9n (best compression,
# no file name or time stamp, so the same source gives the same bytes). Done at configure time;
# configure_file makes CMake configure again whenever the source changes.
function(respx_gzip source name)
  configure_file(${source} ${RESPX_STAGE}/${name}.in COPYONLY)
  execute_process(COMMAND gzip -9n -c ${RESPX_STAGE}/${name}.in
                  OUTPUT_FILE ${RESPX_STAGE}/${name} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n failed on ${source}")
  endif()
endfunction()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "respx_7waves maintainers")
set(CPACK_PACKAGE_CONTACT "${RESPX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "response spectra of 33 ground-acceleration records")
set(CPACK_STRIP_FILES ON)
# Checks made when the packages are built (cpack), not when the project is configured.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging_checks.cmake)
set(RESPX_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set(CPACK_RESPX_CHANGELOG ${RESPX_CHANGELOG})  # CPACK_ variables reach the checks

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
  # Notepad and the console want CR LF.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${RESPX_STAGE}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/LICENSES-windows.txt ${RESPX_STAGE}/LICENSES.txt
                 @ONLY NEWLINE_STYLE CRLF)
  # cmd reads a batch file with LF line ends wrongly where a label or GOTO meets a block boundary.
  configure_file(${PROJECT_SOURCE_DIR}/examples/run_all.bat ${RESPX_STAGE}/run_all.bat
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS respx_7waves RUNTIME DESTINATION .)
  if(TARGET respx_gather)  # the package targets require it (RESPX_REQUIRE_GATHER)
    configure_file(${PROJECT_SOURCE_DIR}/docs/respx_gather.1 ${RESPX_STAGE}/respx_gather.1 @ONLY)
    install(TARGETS respx_gather RUNTIME DESTINATION .)
    install(FILES ${RESPX_STAGE}/respx_gather.1 DESTINATION .)
  endif()
  install(FILES ${RESPX_STAGE}/README.txt ${RESPX_STAGE}/LICENSES.txt ${RESPX_STAGE}/run_all.bat
                ${PROJECT_SOURCE_DIR}/examples/quake33.csv
                ${PROJECT_SOURCE_DIR}/viewer/spectra.html
          DESTINATION .)
else()
  include(GNUInstallDirs)
  set(RESPX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${RESPX_DEBIAN_NAME})
  set(RESPX_DATA_DIR ${CMAKE_INSTALL_DATAROOTDIR}/${RESPX_DEBIAN_NAME})

  configure_file(${PROJECT_SOURCE_DIR}/docs/respx_7waves.1.in ${RESPX_STAGE}/respx_7waves.1.src
                 @ONLY)
  respx_gzip(${RESPX_STAGE}/respx_7waves.1.src respx_7waves.1.gz)
  # A version without a Debian revision makes a native package, whose changelog lintian wants
  # as changelog.gz (a packaged upstream release would carry changelog.Debian.gz).
  respx_gzip(${RESPX_CHANGELOG} changelog.gz)
  # Debian compresses documentation over 4 kB.
  respx_gzip(${PROJECT_SOURCE_DIR}/README.md README.md.gz)

  install(TARGETS respx_7waves RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RESPX_STAGE}/respx_7waves.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(TARGET respx_gather)  # the package targets require it (RESPX_REQUIRE_GATHER)
    configure_file(${PROJECT_SOURCE_DIR}/docs/respx_gather.1 ${RESPX_STAGE}/respx_gather.1.src
                   @ONLY)
    respx_gzip(${RESPX_STAGE}/respx_gather.1.src respx_gather.1.gz)
    install(TARGETS respx_gather RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${RESPX_STAGE}/respx_gather.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${RESPX_STAGE}/README.md.gz ${RESPX_STAGE}/changelog.gz
                ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${RESPX_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/examples/quake33.csv DESTINATION ${RESPX_DATA_DIR}/examples)
  install(FILES ${PROJECT_SOURCE_DIR}/viewer/spectra.html DESTINATION ${RESPX_DATA_DIR}/viewer)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME ${RESPX_DEBIAN_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # name_version_architecture.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RESPX_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The first line is the synopsis (CPACK_PACKAGE_DESCRIPTION_SUMMARY); CPack indents the rest
  # and turns the empty line into " .".
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
respx_7waves asks for a record file of 33 ground-acceleration waves, a
damping factor and a table name. For every wave and every natural period
from 0.05 s to 15 s (2,991 periods) it runs a damped single-degree-of-freedom
oscillator through the record with the exact piecewise-linear recurrence of
Nigam and Jennings, and writes the peak absolute acceleration, relative
velocity and relative displacement of all 33 waves into one CSV table.

The package also holds respx_gather, which turns strong-motion database
files (PEER NGA AT2, K-NET and KiK-net, COSMOS V2, ESM, plain columns) into
the program's record, an example record, and a browser page that draws the
tables.]=])
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps cannot find the target architecture's libraries in a cross build, so the
    # line is written by hand: the one it computes for the amd64 package. The programs need the
    # same libraries at the same symbol versions on every architecture (libc, libm, libgcc_s,
    # libstdc++; respx_gather's floating-point std::from_chars and std::to_chars need libstdc++6
    # 11); .ci/packages.sh checks both that and that this line still matches.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    else()
      message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: "
                      "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
    endif()
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
