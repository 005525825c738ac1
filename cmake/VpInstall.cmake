# The installation (`cmake --install build --prefix <folder>`): the programs
# in bin/, the shared libraries they link and the USB driver modules in lib/
# (the programs and libraries find them through their run path, relative to
# their own file, so the installed tree can be moved), the language files in
# share/vpadmin/lang/, the report templates in bin/Reports/ and the help
# in HELP/<language>/, where the programs look for them beside their own
# folder. The device selection
# program, the mail component and the console's default files install
# themselves in their own folders.
# The run paths of every installed file, those installed elsewhere included.
foreach(lib vp_platform vp_ras vp_mlengine vp_templates ostrell usbhost qmhmxusb rwusbmu esqusbmu brevanto)
  if(TARGET ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()
foreach(program radurad tressavel gantrel varnholt)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  endif()
endforeach()

foreach(lib vp_platform vp_ras vp_mlengine vp_templates ostrell usbhost qmhmxusb rwusbmu esqusbmu)
  if(TARGET ${lib})
    install(TARGETS ${lib} LIBRARY DESTINATION lib)
  endif()
endforeach()
foreach(program radurad tressavel gantrel)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

if(TARGET vp_lang)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/lang/ DESTINATION share/vpadmin/lang
          FILES_MATCHING PATTERN "*.lng" PATTERN "*.txt"
          PATTERN "CMakeFiles" EXCLUDE)
endif()

if(TARGET radurad AND VP_REPORT_TEMPLATE_DIR)
  install(DIRECTORY ${VP_REPORT_TEMPLATE_DIR}/ DESTINATION bin/Reports)
endif()

# The help pages (help/English is written by scripts/make_help.py).
if(TARGET radurad)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION HELP)
endif()

include(cmake/VpPackage.cmake)
