# Helpers of the install tests' scripts.
#
# ips_test_folder(STEM VAR): makes a fresh folder under TMPDIR (/tmp when
# it is not set) named STEM-XXXXXX and sets VAR to its name; the script
# fails when it cannot.
function(ips_test_folder stem var)
  set(_tmp "$ENV{TMPDIR}")
  if(_tmp STREQUAL "")
    set(_tmp /tmp)
  endif()
  execute_process(COMMAND mktemp -d "${_tmp}/${stem}-XXXXXX"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _dir OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 30)
  if(NOT _rc EQUAL 0 OR _dir STREQUAL "")
    message(FATAL_ERROR "cannot make a folder under ${_tmp}")
  endif()
  set(${var} "${_dir}" PARENT_SCOPE)
endfunction()

# ips_test_end(DIR FAILURES): removes the folder DIR, whatever the outcome,
# and fails the script with FAILURES (the failures found, one a line) when
# there are any or the folder could not be removed.
function(ips_test_end dir failures)
  file(REMOVE_RECURSE "${dir}")
  if(EXISTS "${dir}")
    string(APPEND failures "${dir} could not be removed\n")
  endif()
  if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
  endif()
endfunction()
