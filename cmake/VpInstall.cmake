# The installation (`cmake --install build --prefix <folder>`), laid out as
# the file-system hierarchy expects of a system prefix such as /usr/local:
#   bin/                 the programs
#   lib/vpadmin/         the shared libraries they link, the USB driver
#                        modules, the mail component, the model consoles
#   share/vpadmin/       the language files (lang/), the report templates
#                        (Reports/), the help (help/<language>/), the console's
#                        default files (PBXDefaults/, AdmiDB200/), the USB rule
#   share/applications/, share/icons/hicolor/   the desktop's files
# The programs find the libraries through their run path and the rest from
# their own folder, both relative, so the installed tree can be moved. The
# device selection program, the mail component and the console's default
# files install themselves in their own folders.
# The run paths of every installed file, those installed elsewhere included.
foreach(lib vp_platform vp_ras vp_mlengine vp_templates ostrell usbhost qmhmxusb rwusbmu esqusbmu brevanto)
  if(TARGET ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()
foreach(program radurad tressavel gantrel varnholt)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VP_INSTALL_LIBDIR}")
  endif()
endforeach()

foreach(lib vp_platform vp_ras vp_mlengine vp_templates ostrell usbhost qmhmxusb rwusbmu esqusbmu)
  if(TARGET ${lib})
    install(TARGETS ${lib} LIBRARY DESTINATION ${VP_INSTALL_LIBDIR})
  endif()
endforeach()

# A build whose static libraries are shared ones (VP_SHARED_LIBS, the test
# build) installs those that the installed programs and modules load.
if(VP_SHARED_LIBS)
  get_property(shared GLOBAL PROPERTY vp_shared_libraries)
  vp_linked_targets(linked radurad tressavel gantrel varnholt brevanto vp_platform vp_ras vp_mlengine vp_templates
    ostrell usbhost qmhmxusb rwusbmu esqusbmu)
  foreach(t IN LISTS linked)
    if(t IN_LIST shared)
      set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${t} LIBRARY DESTINATION ${VP_INSTALL_LIBDIR})
    endif()
  endforeach()
endif()
foreach(program radurad tressavel gantrel)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

if(TARGET vp_lang)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/lang/ DESTINATION ${VP_INSTALL_DATADIR}/lang
          FILES_MATCHING PATTERN "*.lng" PATTERN "*.txt"
          PATTERN "CMakeFiles" EXCLUDE)
endif()

if(TARGET radurad AND VP_REPORT_TEMPLATE_DIR)
  install(DIRECTORY ${VP_REPORT_TEMPLATE_DIR}/ DESTINATION ${VP_INSTALL_DATADIR}/Reports)
endif()

# The help pages (help/English is written by scripts/make_help.py).
if(TARGET radurad)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION ${VP_INSTALL_DATADIR}/help)
endif()

include(cmake/VpPackage.cmake)
