# Buttons, statics, the dialog skin, tab controls: colour arithmetic, textures
# and layout without widgets in radurad_controls2; the widgets in
# radurad_controls2_qt.
add_library(radurad_controls2 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/models/button_st_logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/shade_texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/shade_dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/models/page_tab_colours.cpp)
set_target_properties(radurad_controls2 PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_controls2 PUBLIC radurad_common Qt6::Core Qt6::Gui)

# The dialog-item subclasser (the property sheet's standard buttons) and the
# gradient statics (the view's title band and the tab pages' title lines) are
# here too.
add_library(radurad_controls2_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt/button_st.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/skin_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/dialog_skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/page_tab_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/position_reporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/dlg_item_subclasser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/create_hook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/gradient_static.cpp)
set_target_properties(radurad_controls2_qt PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_controls2_qt PUBLIC radurad_controls2 radurad_common_qt Qt6::Widgets)
