vp_add_test(NAME console_controls2_logic_tests
  SOURCES button_st_logic_test.cpp shade_texture_test.cpp
  LIBS radurad_controls2)
vp_add_test(NAME console_controls2_qt_tests
  SOURCES controls2_qt_main.cpp button_st_test.cpp gradient_static_test.cpp
          dialog_skin_test.cpp page_tab_test.cpp
          sec_tab_test.cpp dlg_item_subclasser_test.cpp create_hook_test.cpp
  LIBS radurad_controls2_qt Qt6::Test vp_pooled_threads
  # The sector tab control, whose pages are the frame's tab pages, is the frame's.
       radurad_widgets)
