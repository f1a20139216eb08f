# The Debian package of the publisher's tool (cpack -G DEB in the native
# tree): what cmake --install puts under the prefix, installed under /usr.
set(CPACK_PACKAGE_NAME makesetup)
set(CPACK_PACKAGE_VENDOR "Trelvik Software")
set(CPACK_PACKAGE_CONTACT "Trelvik Software <setup@trelvik-software.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "builds Windows installers (setup.exe with an appended package) on Linux")
set(CPACK_PACKAGE_DESCRIPTION
    "makesetup packs the files of a TOML manifest behind the Trelvik setup program, a skinned\n\
German Windows installer, and lists and extracts such installers with the setup's own reader.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
# The libraries makesetup links (libdeflate, the C++ runtime) as dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
