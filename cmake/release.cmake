# The simulator's Debian package (CPack's DEB generator) and the check of its version.
add_test(NAME schrittleiste_sim_version COMMAND schrittleiste-sim --version)
set_tests_properties(schrittleiste_sim_version PROPERTIES
  PASS_REGULAR_EXPRESSION "^schrittleiste-sim ${PROJECT_VERSION}\n$")

# The manual page, from the command's own --help, so that the two say the same.
set(manpage ${CMAKE_BINARY_DIR}/schrittleiste-sim.1)
add_custom_command(OUTPUT ${manpage}.gz
  COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/manpage.sh $<TARGET_FILE:schrittleiste-sim> ${PROJECT_VERSION} ${manpage}
  COMMAND gzip -9nf ${manpage}
  DEPENDS schrittleiste-sim ${CMAKE_SOURCE_DIR}/cmake/manpage.sh
  COMMENT "manual page of schrittleiste-sim"
  VERBATIM)
add_custom_target(schrittleiste-sim-manpage ALL DEPENDS ${manpage}.gz)
# The page tells what the help tells: every option of every subcommand, each one's exit status.
add_test(NAME schrittleiste_sim_manpage
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/manpage_test.sh $<TARGET_FILE:schrittleiste-sim> ${manpage}.gz)

# Who answers for the package: a role address of the project, in the control file and the changelog.
set(OVRELT_MAINTAINER "OvreltSchrittleiste team <team@ovrelt-schrittleiste.example>")
# Debian's policy for a package that is its own upstream: the changelog as changelog.gz, and a
# machine-readable copyright file.
set(debdoc ${CMAKE_BINARY_DIR}/debian-doc)
add_custom_command(OUTPUT ${debdoc}/changelog.gz ${debdoc}/copyright
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debdoc}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${debdoc}/changelog
  COMMAND gzip -9nf ${debdoc}/changelog
  COMMAND python3 ${CMAKE_SOURCE_DIR}/packaging/deb-copyright.py ${OVRELT_MAINTAINER} ${OVRELT_COPYRIGHT_YEAR}
          ${debdoc}/copyright
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_SOURCE_DIR}/packaging/deb-copyright.py
  COMMENT "changelog and copyright of the Debian package"
  VERBATIM)
add_custom_target(schrittleiste-sim-debian-doc ALL DEPENDS ${debdoc}/changelog.gz ${debdoc}/copyright)

# The documents as the package ships them: without what only the source tree holds.
set(shipped ${CMAKE_BINARY_DIR}/shipped-doc)
foreach(doc INTEGRATION SCENARIOS)
  add_custom_command(OUTPUT ${shipped}/${doc}.md
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shipped}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/packaging/shipped-doc.py ${CMAKE_SOURCE_DIR}/docs/${doc}.md ${shipped}/${doc}.md
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/${doc}.md ${CMAKE_SOURCE_DIR}/packaging/shipped-doc.py
    COMMENT "shipped copy of ${doc}.md"
    VERBATIM)
  list(APPEND shipped_docs ${shipped}/${doc}.md)
endforeach()
add_custom_target(schrittleiste-sim-shipped-doc ALL DEPENDS ${shipped_docs})

install(TARGETS schrittleiste-sim RUNTIME DESTINATION bin)
install(FILES ${manpage}.gz DESTINATION share/man/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION share/schrittleiste-sim/examples)
# The references, with every picture they show beside them.
install(FILES ${shipped}/SCENARIOS.md DESTINATION share/doc/schrittleiste-sim)
install(FILES ${shipped}/INTEGRATION.md DESTINATION share/doc/schrittleiste-sim)
# Every picture the two show, as their links name them; configured again when they change.
set(docs ${CMAKE_SOURCE_DIR}/docs/SCENARIOS.md ${CMAKE_SOURCE_DIR}/docs/INTEGRATION.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${docs})
foreach(doc ${docs})
  file(STRINGS ${doc} lines REGEX "\\]\\([A-Za-z0-9_-]+\\.png\\)")
  foreach(line ${lines})
    string(REGEX MATCHALL "\\]\\([A-Za-z0-9_-]+\\.png\\)" links "${line}")
    foreach(link ${links})
      string(REGEX REPLACE "^\\]\\((.*)\\)$" "\\1" picture "${link}")
      list(APPEND pictures ${CMAKE_SOURCE_DIR}/docs/${picture})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES pictures)
install(FILES ${pictures} DESTINATION share/doc/schrittleiste-sim)
install(FILES ${debdoc}/changelog.gz ${debdoc}/copyright DESTINATION share/doc/schrittleiste-sim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME schrittleiste-sim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "OvreltSchrittleiste project")
set(CPACK_PACKAGE_CONTACT "${OVRELT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVRELT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of the OvreltSchrittleiste step display")
# The extended description's lines at most 80 characters, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Plays a material change on a simulated line and desktop and shows what the\n step display does and shows; lints a file area before commissioning.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The dependencies are the Debian packages of the libraries the command links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
