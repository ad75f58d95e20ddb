# Run by cpack once the packages are made (CPACK_POST_BUILD_SCRIPTS): the
# debug-symbols package CPack writes is put into the form Debian's own have.
# CPack 3.25 lists its file in md5sums by the path it was staged at, marks the
# debug file executable, and gives the package no documentation folder; here
# md5sums is made again from the package's own paths, the debug file gets mode
# 0644, usr/share/doc/<package> becomes a link to the program's documentation
# (both packages name the same source), and the package is built again with every time stamp SOURCE_DATE_EPOCH.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  get_filename_component(file_name "${package}" NAME)
  string(REGEX REPLACE "_.*" "" name "${file_name}")
  string(REGEX REPLACE "-dbgsym$" "" program "${name}")
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/${name}-repair")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${root}/usr/lib/debug/*")
  foreach(debug_file IN LISTS debug_files)
    file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  # Its documentation is the program's, as in Debian's own debug packages.
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${program}" "${root}/usr/share/doc/${name}" SYMBOLIC)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(sums "")
  foreach(path IN LISTS files)
    if(NOT IS_SYMLINK "${root}/${path}")
      file(MD5 "${root}/${path}" sum)
      string(APPEND sums "${sum}  ${path}\n")
    endif()
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")

  execute_process(COMMAND find "${root}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  # One compressing thread: xz's output on several threads differs from its
  # output on one, so the package would depend on the machine's processors.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "${root}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
