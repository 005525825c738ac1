# Writes a desktop entry at installation: VP_ENTRY_IN (the template),
# VP_ENTRY_OUT (the file) and VP_PROGRAM (the installed program's full path,
# without DESTDIR) are given. Exec names the program as one argument, quoted
# when the path needs it (the freedesktop.org rules for Exec keys).
set(exec "${VP_PROGRAM}")
if(exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`=%]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  # The value's own escape: every backslash doubled; a field code's % as %%.
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
endif()
set(VP_EXEC "${exec}")
configure_file("${VP_ENTRY_IN}" "${VP_ENTRY_OUT}" @ONLY)
