# Run by cpack before it builds each package (CPACK_PROJECT_CONFIG_FILE): the Debian changelog's
# latest entry must be the version being packaged, or lintian and users would see two versions.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(STRINGS "${CPACK_RESPX_CHANGELOG}" first_line LIMIT_COUNT 1)
  if(NOT first_line MATCHES "^[a-z0-9.+-]+ \\(${CPACK_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with\n  ${first_line}\nbut the version "
                        "is ${CPACK_PACKAGE_VERSION}: add an entry for it at the top.")
  endif()
endif()
