# The navigation and selection bars.
find_package(Qt6 COMPONENTS Test QUIET)
if(VP_GUI AND TARGET radurad_outbar AND TARGET Qt6::Test)
  vp_add_test(NAME console_outbar_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/out_bar_test.cpp
    LIBS radurad_outbar Qt6::Test)
endif()
