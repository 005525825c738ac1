# The lists, the grid and the parameters tree: models, views and editors,
# driven headless over the system schema's trees.
if(NOT TARGET radurad_controls_qt OR NOT TARGET radurad_schema)
  return()
endif()
find_package(Qt6 COMPONENTS Test QUIET)
if(NOT Qt6Test_FOUND)
  return()
endif()
vp_add_test(NAME controls1_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/controls_env.cpp
    ${CMAKE_CURRENT_LIST_DIR}/column_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/param_tree_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/param_tree_view_test.cpp
  LIBS radurad_controls_qt radurad_schema Qt6::Test
  LABELS controls)
set_target_properties(controls1_tests PROPERTIES AUTOMOC ON)
if(TARGET vp_lang)
  add_dependencies(controls1_tests vp_lang)
endif()
