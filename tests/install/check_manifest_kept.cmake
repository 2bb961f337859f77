# The install test's step (ips_install_keeping_manifest) on a small project
# of its own, configured in a folder made under TMPDIR and removed at the
# end: a manifest a user's install left in the build folder (odd bytes
# included: a blank, a CR LF, no line end at its end) is there afterwards
# byte for byte, and a build folder that had none has none; the file is
# installed into the prefix each time; where it cannot be kept aside,
# nothing is installed and the step fails. Every step has a time limit.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/install_keeping_manifest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/test_folder.cmake)

ips_test_folder(ips-manifest _dir)
set(_failures "")

set(_src "${_dir}/project")
set(_build "${_dir}/a build")
file(WRITE "${_src}/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.20)\nproject(manifest NONE)\ninstall(FILES a.txt DESTINATION share)\n")
file(WRITE "${_src}/a.txt" "installed\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${_src}" -B "${_build}"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
if(NOT _rc EQUAL 0)
  string(APPEND _failures "the project could not be configured (${_rc}):\n${_out}${_err}\n")
endif()

string(ASCII 13 _cr)
set(_users "/usr/local/share/a.txt\n/opt/a prefix/share/a.txt${_cr}\n/usr/local/bin/last")
foreach(_case IN ITEMS "a user's manifest" "no manifest")
  set(_prefix "${_dir}/prefix ${_case}")
  set(_work "${_dir}/work ${_case}")
  file(MAKE_DIRECTORY "${_work}")
  file(REMOVE "${_build}/install_manifest.txt")
  if(_case STREQUAL "a user's manifest")
    file(WRITE "${_build}/install_manifest.txt" "${_users}")
    file(READ "${_build}/install_manifest.txt" _before HEX)
  endif()
  ips_install_keeping_manifest("${_build}" "${_prefix}" "${_work}" _rc _out)
  if(NOT _rc EQUAL 0)
    string(APPEND _failures "${_case}: the install ended with ${_rc}:\n${_out}\n")
  endif()
  if(NOT EXISTS "${_prefix}/share/a.txt")
    string(APPEND _failures "${_case}: the file was not installed into the prefix\n")
  endif()
  if(_case STREQUAL "a user's manifest")
    if(NOT EXISTS "${_build}/install_manifest.txt")
      string(APPEND _failures "${_case}: the manifest is gone\n")
    else()
      file(READ "${_build}/install_manifest.txt" _after HEX)
      if(NOT _after STREQUAL _before)
        file(READ "${_build}/install_manifest.txt" _text)
        string(APPEND _failures "${_case}: the manifest now holds [${_text}]\n")
      endif()
    endif()
  elseif(EXISTS "${_build}/install_manifest.txt")
    string(APPEND _failures "${_case}: the install left a manifest\n")
  endif()
endforeach()

# A manifest that cannot be kept aside (WORK a file, not a folder): no
# install, the user's manifest as it was, and the run fails.
set(_prefix "${_dir}/prefix not kept")
file(WRITE "${_dir}/work not a folder" "")
file(WRITE "${_build}/install_manifest.txt" "${_users}")
file(READ "${_build}/install_manifest.txt" _before HEX)
file(WRITE "${_dir}/not_kept.cmake"
     "include(\"${CMAKE_CURRENT_LIST_DIR}/install_keeping_manifest.cmake\")\n"
     "ips_install_keeping_manifest(\"${_build}\" \"${_prefix}\" \"${_dir}/work not a folder\" rc out)\n"
     "if(NOT rc EQUAL 0)\n  message(FATAL_ERROR \"\${rc}\")\nendif()\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${_dir}/not_kept.cmake"
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
if(_rc EQUAL 0)
  string(APPEND _failures "a manifest that cannot be kept aside: the step passed:\n${_out}${_err}\n")
endif()
if(EXISTS "${_prefix}/share/a.txt")
  string(APPEND _failures "a manifest that cannot be kept aside: the install ran\n")
endif()
if(NOT EXISTS "${_build}/install_manifest.txt")
  string(APPEND _failures "a manifest that cannot be kept aside: the manifest is gone\n")
else()
  file(READ "${_build}/install_manifest.txt" _after HEX)
  if(NOT _after STREQUAL _before)
    string(APPEND _failures "a manifest that cannot be kept aside: the manifest changed\n")
  endif()
endif()

ips_test_end("${_dir}" "${_failures}")
