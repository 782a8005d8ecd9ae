# Install step: an install straight into its place (no DESTDIR, as a package
# stages it) brings the desktop's MIME, application and icon caches up to
# date, so that .pbn files open with the program at once; a package does
# that in its own scripts. A cache that cannot be updated is only reported.
# Given QV_DATADIR (relative to the install prefix, or absolute).

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(IS_ABSOLUTE "${QV_DATADIR}")
  set(share "${QV_DATADIR}")
else()
  set(share "${CMAKE_INSTALL_PREFIX}/${QV_DATADIR}")
endif()

function(qv_update_cache tool folder)
  find_program(tool_path ${tool} NO_CACHE)
  if(NOT tool_path)
    return()
  endif()
  execute_process(COMMAND ${tool_path} ${ARGN} "${share}/${folder}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(STATUS "${tool} did not update ${share}/${folder}")
  endif()
endfunction()

qv_update_cache(update-mime-database mime)
qv_update_cache(update-desktop-database applications)
qv_update_cache(gtk-update-icon-cache icons/hicolor -q -t -f)
