# Installation into the usual places of a Linux desktop, and the Debian package made from it
# (cpack -G DEB in the build folder, or scripts/package.sh).
#
# The files the programs look for beside themselves (the help manual, the progress clip) go to
# share/tessaly/, which an installed program finds as ../share/tessaly/ from its own folder.
include(GNUInstallDirs)

set(TESSALY_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tessaly)
set(data_src ${PROJECT_SOURCE_DIR}/data)

install(TARGETS tessaly-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${data_src}/presets DESTINATION ${TESSALY_INSTALL_DATADIR})

# The desktop program with what only it uses: the files it looks for beside itself (the same
# ones the build tree copies next to it), its menu entry, icon, software-centre description and
# manual page. A build without Qt has no desktop program and installs none of them.
if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(file ${TESSALY_BESIDE_FILES})
    get_filename_component(subfolder ${file} DIRECTORY)
    install(FILES ${data_src}/${file} DESTINATION ${TESSALY_INSTALL_DATADIR}/${subfolder})
  endforeach()
  install(FILES ${data_src}/tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${TESSALY_DATA_BUILD_DIR}/org.quillmark.Tessaly.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${data_src}/tessaly.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(TESSALY_HAVE_PNG_ICONS)
    install(DIRECTORY ${TESSALY_DATA_BUILD_DIR}/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  endif()
  install(FILES ${TESSALY_DATA_BUILD_DIR}/man/tessaly.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# tessaly-batch's manual page and completion.
install(FILES ${TESSALY_DATA_BUILD_DIR}/man/tessaly-batch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TESSALY_DATA_BUILD_DIR}/completion/tessaly-batch
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Debian's copyright and changelog files.
install(FILES ${data_src}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly)
install(FILES ${TESSALY_DATA_BUILD_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillmark)
set(CPACK_PACKAGE_CONTACT ${TESSALY_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image converter with effects")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tessaly converts many pictures at once into one of seventeen output types
(BMP, GIF, ICO, JPEG, JPEG 2000, PCX, PNG, PNM, Sun raster, TGA, TIFF,
WBMP, WebP), from those and from HEIF/HEIC and AVIF, through an ordered chain of effects: resize with sixteen kernels,
rotate, crop, thumbnails, text, colour depth with dithering, tone and
neighbourhood filters. It can also join the pictures into one, or write
them as the frames of one animated GIF.
.
The package holds the desktop program tessaly and the command-line
converter tessaly-batch, which runs the same conversion from scripts and
converts several files at once.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSALY_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
