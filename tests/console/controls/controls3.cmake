# Tests of the small controls, pictures, menus and the time entry.
find_package(Qt6 COMPONENTS Test QUIET)
if(VP_GUI AND TARGET radurad_controls3_qt AND TARGET Qt6::Test)
  vp_add_test(NAME console_controls3_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/controls3_models_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/controls3_widgets_test.cpp
    LIBS radurad_controls3_qt Qt6::Test)
endif()
