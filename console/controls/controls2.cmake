# Buttons, statics, the dialog skin, tab controls: colour arithmetic, textures
# and layout without widgets in radurad_controls2; the widgets in
# radurad_controls2_qt.
vp_add_console_area(NAME controls2
  LOGIC   models/button_st_logic.cpp
          models/shade_texture.cpp
          models/page_tab_colours.cpp
  WIDGETS qt/button_st.cpp
          qt/gradient_static.cpp
          qt/skin_button.cpp
          qt/dialog_skin.cpp
          qt/page_tab_ctrl.cpp
          qt/sec_tab_ctrl.cpp)
# The dialog-item subclasser is built into the shell's widget library: the
# property sheet there uses it for its standard buttons.
