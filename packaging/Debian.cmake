# A Debian package of whatever install() installs: `cpack -G DEB` in the build
# folder makes kolvane-ppc-control_<version>_<arch>.deb. Its library
# dependencies are computed from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvane-ppc-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Control and evaluation tool for the Kolvane power-management chip")
set(CPACK_PACKAGE_DESCRIPTION
    "Talks over a serial port to the controller board of the Kolvane chip: reads the board's\n\
firmware version, turns VOUT1 and PPC codes into each other and writes them, sweeps all\n\
codes, logs every answer of the chip and flashes the board's relay firmware. Comes with\n\
the board simulator kolvane-board-sim.")
set(CPACK_PACKAGE_CONTACT "Kolvane PPC Control developers <kolvane-ppc-control@kolvane.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Firmware uploads to ATmega328P boards run avrdude; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS avrdude)
include(CPack)
