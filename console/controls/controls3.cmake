# Small controls, pictures, menus and the time entry: the window-free models
# (radurad_controls3, QtCore/QtGui only) and their widgets (radurad_controls3_qt).
set(CONTROLS3_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(radurad_controls3 STATIC
  ${CONTROLS3_DIR}/models/check_list_state.cpp
  ${CONTROLS3_DIR}/models/column_chooser.cpp
  ${CONTROLS3_DIR}/models/column_set.cpp
  ${CONTROLS3_DIR}/models/file_paths.cpp
  ${CONTROLS3_DIR}/models/html_page.cpp
  ${CONTROLS3_DIR}/models/ml_file_dialog.cpp
  ${CONTROLS3_DIR}/models/picture.cpp
  ${CONTROLS3_DIR}/models/shift_f10_filter.cpp
  ${CONTROLS3_DIR}/models/string_vectors.cpp
  ${CONTROLS3_DIR}/models/text_ops.cpp
  ${CONTROLS3_DIR}/models/time_entry.cpp)
target_link_libraries(radurad_controls3 PUBLIC radurad_common Qt6::Core Qt6::Gui)

add_library(radurad_controls3_qt STATIC
  ${CONTROLS3_DIR}/qt/column_chooser_dialog.cpp
  ${CONTROLS3_DIR}/qt/custom_file_dialog.cpp
  ${CONTROLS3_DIR}/qt/html_view.cpp
  ${CONTROLS3_DIR}/qt/ml_file_dialog_qt.cpp
  ${CONTROLS3_DIR}/qt/popup_menu.cpp
  ${CONTROLS3_DIR}/qt/quick_search_edit.cpp
  ${CONTROLS3_DIR}/qt/text_controls.cpp
  ${CONTROLS3_DIR}/qt/time_entry_edit.cpp
  ${CONTROLS3_DIR}/qt/vm_date_time_ctrl.cpp)
target_link_libraries(radurad_controls3_qt PUBLIC radurad_controls3 radurad_controls_qt radurad_common_qt Qt6::Widgets)

# The folder chooser of the backup, the command console and the report
# schedules.
add_library(radurad_folder_chooser STATIC ${CONTROLS3_DIR}/qt/folder_chooser.cpp)
target_link_libraries(radurad_folder_chooser PUBLIC radurad_common_qt Qt6::Widgets)
