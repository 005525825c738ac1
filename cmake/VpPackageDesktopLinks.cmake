# Run by CPack on the staged installation before it is packed: links every
# desktop entry and icon of the prefix's share/ from /usr/share, where the
# desktop finds them, and puts the package's copyright and changelog in
# /usr/share/doc/<package>. The links are absolute, as Debian has links
# from one top-level folder into another.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
string(REGEX REPLACE "^/" "" prefix "${prefix}")
foreach(kind applications icons/hicolor)
  set(from "${stage}/${prefix}/share/${kind}")
  if(NOT IS_DIRECTORY "${from}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${from}" "${from}/*")
  foreach(file IN LISTS files)
    set(link "${stage}/usr/share/${kind}/${file}")
    get_filename_component(dir "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(CREATE_LINK "/${prefix}/share/${kind}/${file}" "${link}" SYMBOLIC)
  endforeach()
endforeach()

# The documents: the copyright as it is, the changelog compressed as Debian
# expects (gzip at its best, without name or time, so the package repeats).
set(doc "${stage}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_VP_DOC_DIR}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -9nc "${CPACK_VP_DOC_DIR}/changelog.Debian"
                OUTPUT_FILE "${doc}/changelog.Debian.gz" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the package's changelog")
endif()
file(CHMOD "${doc}/changelog.Debian.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
