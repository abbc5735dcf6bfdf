# The simulator's Debian package (CPack's DEB generator) and the check of its version.
add_test(NAME schrittleiste_sim_version COMMAND schrittleiste-sim --version)
set_tests_properties(schrittleiste_sim_version PROPERTIES
  PASS_REGULAR_EXPRESSION "^schrittleiste-sim ${PROJECT_VERSION}\n$")
