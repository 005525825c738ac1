# The navigation and selection bars: the main window's docking bar uses them,
# so the shell's widget library links this one.
add_library(radurad_outbar STATIC
  ${CMAKE_CURRENT_LIST_DIR}/models/out_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/out_bar_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/selection_bar.cpp)
set_target_properties(radurad_outbar PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_outbar PUBLIC radurad_common_qt Qt6::Core Qt6::Gui Qt6::Widgets)
