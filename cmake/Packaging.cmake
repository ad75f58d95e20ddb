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
      # With debug information, which the package's program leaves to the
      # debug-symbols package, and with the tree's own paths written relative
      # to it, so that where the tree lies does not change the bytes built.
      target_compile_options(${target} PRIVATE "$<${release}:-g;-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>")
    endif()
  endforeach()
  target_link_options(vistrel PRIVATE "$<${release}:LINKER:-z,relro,-z,now>")
  # A release build's program is installed without the compilers' notes. The
  # package strips it as Debian strips its programs and puts the debug
  # information into vistrel-dbgsym; `cmake --install --strip` strips a plain
  # installation.
  install(CODE "
    if(CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Release|MinSizeRel)$\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/vistrel\"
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
# Both packages come from one source, so the debug package may share the
# program's documentation folder.
set(CPACK_DEBIAN_PACKAGE_SOURCE vistrel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The xcb platform plugin is loaded at run time, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The GTK platform theme gives the desktop's own file chooser; the Wayland
# platform plugin runs the program natively in a Wayland session (GNOME's
# default); xdg-utils has the xdg-mime that makes it the handler of .bmp files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-gtk-platformtheme, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
# The program's debug information in a package of its own, vistrel-dbgsym,
# which a crash report is read with.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebugSymbolsPackage.cmake)
# Every time stamp in the packages is that of the last commit (or of the
# change log where there is no history), so the same source gives the same
# packages byte for byte. Read when cpack runs, not when the tree was
# configured; a SOURCE_DATE_EPOCH given from outside is kept.
set(VISTREL_SOURCE_DATE_SCRIPT ${generated}/SourceDate.cmake)
file(WRITE ${VISTREL_SOURCE_DATE_SCRIPT} "
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C \"${CMAKE_SOURCE_DIR}\" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES \"^[0-9]+$\")
    execute_process(COMMAND dpkg-parsechangelog -l \"${packaging}/changelog\" -STimestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(failed OR NOT epoch MATCHES \"^[0-9]+$\")
    message(FATAL_ERROR \"No time stamp for the package: neither git nor dpkg-parsechangelog gave one\")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} \${epoch})
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${VISTREL_SOURCE_DATE_SCRIPT})
# Only the program and its desktop files go into the package.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
