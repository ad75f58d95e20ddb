# Installing puts the program, its desktop entry, its icons, its manual page,
# its AppStream metadata and a sample page where the desktop and the user find
# them; `cpack -G DEB` makes a Debian package of the same.
include(GNUInstallDirs)

set(VISTREL_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(VISTREL_MAINTAINER "Vistrel developers <vistrel@users.noreply.github.com>")
set(VISTREL_APPSTREAM_ID io.github.vistrel.vistrel)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
# The package's name, not the project's ("Vistrel"), names its doc folder.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vistrel)

if(TARGET vistrel)
  # Release builds get the hardening Debian builds its packages with: checked
  # string and memory functions, and relocations resolved and made read-only
  # before the program runs. (Position-independent code is the compiler's
  # default on Debian.)
  set(release "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  get_property(top_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS top_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
      target_compile_definitions(${target} PRIVATE "$<${release}:_FORTIFY_SOURCE=2>")
      target_compile_options(${target} PRIVATE "$<${release}:-fstack-protector-strong>")
    endif()
  endforeach()
  target_link_options(vistrel PRIVATE "$<${release}:LINKER:-z,relro,-z,now>")
  # A release build's program is installed without its symbol table and
  # without the compilers' notes, stripped as Debian strips its programs.
  install(CODE "
    if(CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Release|MinSizeRel)$\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vistrel\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")

  install(FILES ${packaging}/vistrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/vistrel-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vistrel.png)
  endforeach()
  install(FILES ${packaging}/vistrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME ${VISTREL_APPSTREAM_ID}.metainfo.xml)
  install(FILES ${CMAKE_SOURCE_DIR}/samples/page.bmp DESTINATION ${CMAKE_INSTALL_DATADIR}/vistrel)

  # The manual page and the change log are installed compressed, without a
  # time stamp in the gzip header, as Debian packages carry them.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(manual ${generated}/vistrel.1.gz)
  set(changelog ${generated}/changelog.gz)
  add_custom_command(OUTPUT ${manual}
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/vistrel.1 ${generated}/vistrel.1
    COMMAND ${GZIP_PROGRAM} -9nf ${generated}/vistrel.1
    DEPENDS ${packaging}/vistrel.1 VERBATIM)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${generated}/changelog
    COMMAND ${GZIP_PROGRAM} -9nf ${generated}/changelog
    DEPENDS ${packaging}/changelog VERBATIM)
  add_custom_target(vistrel_compressed_docs ALL DEPENDS ${manual} ${changelog})
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${changelog} DESTINATION ${docdir})

  # The copyright file in Debian's machine-readable form, its licence text
  # taken from LICENSE: the paragraphs from "Permission" on, each line indented
  # by one space and each empty line written as " .".
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  string(FIND "${licence}" "Permission is hereby granted" start)
  if(start LESS 0)
    message(FATAL_ERROR "LICENSE: no permission notice to put into the copyright file")
  endif()
  string(SUBSTRING "${licence}" ${start} -1 licence)
  string(STRIP "${licence}" licence)
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n" "\n " VISTREL_LICENSE_TEXT " ${licence}")
  configure_file(${packaging}/copyright.in ${generated}/copyright @ONLY)
  install(FILES ${generated}/copyright DESTINATION ${docdir})
endif()

set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "Vistrel developers")
set(CPACK_PACKAGE_CONTACT ${VISTREL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VISTREL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for monochrome BMP pictures with grey-level zoom")
# The control file's long description, after the summary line. CPack indents
# its lines and writes its empty lines as " .".
file(READ ${packaging}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/description)
set(CPACK_PACKAGE_VERSION ${VISTREL_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The xcb platform plugin is loaded at run time, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The GTK platform theme gives the desktop's own file chooser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-gtk-platformtheme")
# Only the program and its desktop files go into the package.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
