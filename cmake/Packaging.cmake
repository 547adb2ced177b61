# Installation into the usual places of a Linux desktop, and the Debian packages made from it
# (cpack -G DEB in the build folder, or scripts/package.sh): tessaly-batch, the command line
# alone (no Qt), and tessaly, the desktop program, which depends on it.
#
# The files the programs look for beside themselves (the help manual, the progress clip) go to
# share/tessaly/, which an installed program finds as ../share/tessaly/ from its own folder.
include(GNUInstallDirs)

set(TESSALY_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tessaly)
set(data_src ${PROJECT_SOURCE_DIR}/data)

install(TARGETS tessaly-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT batch)
install(DIRECTORY ${data_src}/presets DESTINATION ${TESSALY_INSTALL_DATADIR} COMPONENT batch)

# The desktop program with what only it uses: the files it looks for beside itself (the same
# ones the build tree copies next to it), its menu entry, icon, software-centre description and
# manual page. A build without Qt has no desktop program and installs none of them.
if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
  foreach(file ${TESSALY_BESIDE_FILES})
    get_filename_component(subfolder ${file} DIRECTORY)
    install(FILES ${data_src}/${file} DESTINATION ${TESSALY_INSTALL_DATADIR}/${subfolder}
            COMPONENT desktop)
  endforeach()
  install(FILES ${data_src}/tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT desktop)
  install(FILES ${TESSALY_DATA_BUILD_DIR}/org.quillmark.Tessaly.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
  install(FILES ${data_src}/tessaly.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  if(TESSALY_HAVE_PNG_ICONS)
    install(DIRECTORY ${TESSALY_DATA_BUILD_DIR}/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT desktop)
  endif()
  install(FILES ${TESSALY_DATA_BUILD_DIR}/man/tessaly.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT desktop)
  if(TESSALY_QM_FILES)
    install(FILES ${TESSALY_QM_FILES} DESTINATION ${TESSALY_INSTALL_DATADIR}/translations
            COMPONENT desktop)
  endif()
  install(FILES ${TESSALY_DATA_BUILD_DIR}/file-manager/tessaly.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus COMPONENT desktop)
  install(PROGRAMS "${data_src}/file-manager/Convert with Tessaly"
          DESTINATION ${TESSALY_INSTALL_DATADIR}/nautilus-scripts COMPONENT desktop)
endif()

# tessaly-batch's catalogues, found as ../share/locale/ from the installed program.
if(TESSALY_BATCH_MO_DIR)
  foreach(lang ${TESSALY_PO_LANGUAGES})
    install(FILES ${TESSALY_BATCH_MO_DIR}/${lang}/LC_MESSAGES/tessaly.mo
            DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES COMPONENT batch)
  endforeach()
endif()

# tessaly-batch's manual page and completion.
install(FILES ${TESSALY_DATA_BUILD_DIR}/man/tessaly-batch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT batch)
install(FILES ${TESSALY_DATA_BUILD_DIR}/completion/tessaly-batch
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT batch)

# Debian's copyright and changelog files, in each package's own doc folder.
foreach(pair "batch;tessaly-batch" "desktop;tessaly")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${data_src}/debian/copyright ${TESSALY_DATA_BUILD_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL batch)
if(TARGET tessaly)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillmark)
set(CPACK_PACKAGE_CONTACT ${TESSALY_MAINTAINER})
set(CPACK_DEBIAN_BATCH_PACKAGE_NAME tessaly-batch)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME tessaly)
set(CPACK_COMPONENT_DESKTOP_DEPENDS batch)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The desktop's own file choosers through the freedesktop portal (Qt's portal theme).
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-xdgdesktopportal-platformtheme")
# The standard CMYK profile for CMYK pictures that carry none (without it the fixed formula runs).
set(CPACK_DEBIAN_BATCH_PACKAGE_RECOMMENDS libgs-common)
set(CPACK_COMPONENT_BATCH_DESCRIPTION
"batch image converter with effects (command line)
Tessaly converts many pictures at once into one of seventeen output
types (BMP, GIF, ICO, JPEG, JPEG 2000, PCX, PNG, PNM, Sun raster, TGA,
TIFF, WBMP, WebP), from those and from HEIF/HEIC and AVIF, through an
ordered chain of effects: resize with sixteen kernels, rotate, crop,
thumbnails, text, colour depth with dithering, tone and neighbourhood
filters. It can also join the pictures into one, or write them as the
frames of one animated GIF.
.
This package holds tessaly-batch, the command-line converter, which
converts several files at once on every core; it needs no desktop.")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
"batch image converter with effects (desktop program)
Tessaly converts many pictures at once into one of seventeen output
types, through an ordered chain of effects, or joins them into one
picture or one animated GIF.
.
This package holds tessaly, the desktop program: a list of pictures
with a preview, the output settings and the effect chain, and a
conversion window. It runs the same conversion as tessaly-batch.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSALY_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libheif and libjxl are opened when a file of their format is first read or written
# (image/codecs/lazy_library.h), so dpkg-shlibdeps cannot see them: the packages that hold the
# library files the build found are named here.
set(lazy_depends "")
foreach(file ${HEIF_LIBRARY_FILE} ${JXL_LIBRARY_FILE})
  get_filename_component(real ${file} REALPATH)
  execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner ERROR_QUIET)
  if(owner MATCHES "^([^:, ]+)")
    list(APPEND lazy_depends ${CMAKE_MATCH_1})
  endif()
endforeach()
string(JOIN ", " CPACK_DEBIAN_BATCH_PACKAGE_DEPENDS ${lazy_depends})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
