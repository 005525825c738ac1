# Buttons, statics, the dialog skin, tab controls: colour arithmetic, textures
# and layout without widgets in radurad_controls2; the widgets in
# radurad_controls2_qt.
vp_add_console_area(NAME controls2
  LOGIC   models/button_st_logic.cpp
          models/shade_texture.cpp
          models/page_tab_colours.cpp
  WIDGETS qt/button_st.cpp
          qt/skin_button.cpp
          qt/dialog_skin.cpp
          qt/page_tab_ctrl.cpp
          qt/sec_tab_ctrl.cpp)
# The dialog-item subclasser and the gradient statics are built into the
# shell's widget library: the property sheet there uses the first for its
# standard buttons, the view and the tab pages the second for their titles.
