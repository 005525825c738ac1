# The lists, the grid and the parameters tree: their models (QtCore/QtGui, no
# widgets) and their Qt views, delegates and in-place editors.
set(CONTROLS1_MODEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/models/params_notify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/column_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/value_dates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/grid_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/param_tree_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/hover_tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/item_colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/check_cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/status_state.cpp)
add_library(radurad_controls STATIC ${CONTROLS1_MODEL_SOURCES})
set_target_properties(radurad_controls PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_controls PUBLIC radurad_common radurad_schema Qt6::Core Qt6::Gui)

set(CONTROLS1_QT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/qt/flat_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/alt_list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/alt_table_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/check_list_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/inplace_editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/hyperlink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/flat_combo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/window_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/grid_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/owner_draw_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/param_tree_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/modeless_progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/check_column_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/header_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/cut_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/status_indicator.cpp)
add_library(radurad_controls_qt STATIC ${CONTROLS1_QT_SOURCES})
set_target_properties(radurad_controls_qt PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_controls_qt PUBLIC radurad_controls radurad_common_qt Qt6::Widgets)
# The check-box list keeps its box rules with the small controls' models.
target_link_libraries(radurad_controls_qt PUBLIC radurad_controls3)
