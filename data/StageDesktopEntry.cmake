# Install step: writes the desktop entry with the installed program's full
# path. Given QV_DESKTOP_TEMPLATE, QV_DESKTOP_STAGED and QV_BINDIR (relative
# to the install prefix, or absolute).

if(IS_ABSOLUTE "${QV_BINDIR}")
  set(program "${QV_BINDIR}/quorvel")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${QV_BINDIR}/quorvel")
endif()

# A path with a character the Exec line reserves goes in double quotes, in
# which a double quote, backquote, dollar sign and backslash are escaped by a
# backslash; the entry's own string escaping then doubles each backslash.
if(program MATCHES "[^A-Za-z0-9_./+-]")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\\\"" program "${program}")
  string(REPLACE "`" "\\`" program "${program}")
  string(REPLACE "$" "\\$" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
set(QV_INSTALLED_PROGRAM "${program}")
configure_file("${QV_DESKTOP_TEMPLATE}" "${QV_DESKTOP_STAGED}" @ONLY)
