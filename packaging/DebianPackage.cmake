# The Debian package: everything `cmake --install` puts in place, under /usr.
#   cpack --config build/CPackConfig.cmake -B build   (or ./scripts/package.sh)
# Depends is computed from the programs' shared libraries by dpkg-shlibdeps;
# what they load at run time without linking (Qt's X11 platform plugin, Mesa's
# GL and EGL drivers) is named here. The desktop's MIME, desktop-entry and icon
# caches are refreshed by the triggers of the packages that own those caches,
# so the package carries no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaly CAD")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "panorama viewer for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvalen opens panorama files (.orvp and .orvp2) and draws their six cube\n"
    "faces around the eye with OpenGL: look around by dragging, zoom with the\n"
    "wheel or the plus and minus keys, and the camera glides to every new\n"
    "position. An overlay image stored with a panorama is blended over the view.\n"
    "The package also registers the file types with the desktop and gives file\n"
    "managers thumbnails of them through orvalen-render.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvalen developers at Tessaly CAD <orvalen@tessalycad.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri, libegl-mesa0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, shared-mime-info, desktop-file-utils")
include(CPack)
