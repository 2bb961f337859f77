# ips_install_keeping_manifest(BUILD PREFIX WORK RESULT OUTPUT): runs
# `cmake --install BUILD --prefix PREFIX` (within two minutes, without a
# DESTDIR) and sets RESULT to its status and OUTPUT to what it printed. The
# install rewrites BUILD/install_manifest.txt with the files it put in
# PREFIX; the manifest a user's own install left there is kept aside in
# WORK (an empty folder of the caller's) and put back as it was, and one
# that was not there before is removed, so that the user's list of what was
# installed survives the tests.
function(ips_install_keeping_manifest build prefix work result output)
  set(_manifest "${build}/install_manifest.txt")
  set(_kept "${work}/install_manifest.txt")
  set(_had FALSE)
  if(EXISTS "${_manifest}" OR IS_SYMLINK "${_manifest}")
    file(COPY "${_manifest}" DESTINATION "${work}")
    if(NOT EXISTS "${_kept}" AND NOT IS_SYMLINK "${_kept}")
      set(${result} "the build's install manifest could not be kept aside" PARENT_SCOPE)
      set(${output} "" PARENT_SCOPE)
      return()
    endif()
    set(_had TRUE)
  endif()

  # A DESTDIR in the environment would put the files outside the prefix.
  unset(ENV{DESTDIR})
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)

  # Removed first, so that the copy is made whatever the two files' times.
  file(REMOVE "${_manifest}")
  if(_had)
    file(COPY "${_kept}" DESTINATION "${build}")
  endif()
  set(${result} "${_rc}" PARENT_SCOPE)
  set(${output} "${_out}${_err}" PARENT_SCOPE)
endfunction()
