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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of panoramas and 360-degree photos")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvalen opens panorama files (.orvp and .orvp2) and 360-degree photos\n"
    "(equirectangular JPEG, PNG, TIFF and WebP, placed by their photo-sphere\n"
    "metadata) and draws them around the eye with OpenGL: look around by\n"
    "dragging, zoom with the wheel or the plus and minus keys, and the camera\n"
    "glides to every new position. Stitched panoramas of any size open, reduced\n"
    "to fit the memory where they must.\n"
    ".\n"
    "The package also holds orvalen-pack, which makes panorama files, and\n"
    "orvalen-render, which draws a view without a window. It registers the file\n"
    "types with the desktop, and file managers show thumbnails of panorama files\n"
    "through orvalen-thumbnailer.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvalen developers at Tessaly CAD <orvalen@tessalycad.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri, libegl-mesa0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland, shared-mime-info, desktop-file-utils")
include(CPack)
