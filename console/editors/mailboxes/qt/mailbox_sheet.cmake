# The subscriber directory's rules (no widgets).
add_library(radurad_subscribers STATIC ${CMAKE_CURRENT_LIST_DIR}/../subscribers.cpp)
target_link_libraries(radurad_subscribers PUBLIC radurad_mailboxes radurad_controls)

# The mailbox properties sheet and its dialogs (widgets; their rules are in
# radurad_mailboxes).
add_library(radurad_mailbox_sheet_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_sheet_cos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_password_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_notification_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_pers_cust_serv_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mailbox_edit_parameters_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subscribers_dialog.cpp)
set_target_properties(radurad_mailbox_sheet_qt PROPERTIES AUTOMOC ON)
target_link_libraries(radurad_mailbox_sheet_qt PUBLIC radurad_mailboxes radurad_subscribers radurad_tables radurad_widgets
  radurad_controls_qt radurad_timeframes_qt $<TARGET_NAME_IF_EXISTS:radurad_system>)
