# Installs the build BUILD into a fresh prefix (a name with a blank, in a
# folder made under TMPDIR and removed at the end, whatever the outcome),
# leaving the build's install manifest as it was, and checks what landed
# there: the programs PROGRAMS (comma-separated) in BINDIR, README.md and
# SOURCE/docs/*.md, unchanged, in DOCDIR and DOCDIR/docs, and nothing else;
# each program, found through a PATH of that bin folder alone, prints
# "<program> VERSION" for --version with status 0 and nothing on standard
# error. Every step has a time limit.
# The picture script SOURCE/scripts/grid_preview.py lands in BINDIR too, and
# run there by its name it writes the .vrt and picture of the sample grid
# (where /usr/bin/python3 lacks what it imports, that is said and the test
# is reported skipped).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/install_keeping_manifest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/test_folder.cmake)

ips_test_folder(ips-install _dir)
set(_prefix "${_dir}/a prefix")
set(_failures "")

file(MAKE_DIRECTORY "${_dir}/kept")
ips_install_keeping_manifest("${BUILD}" "${_prefix}" "${_dir}/kept" _rc _out)
if(NOT _rc EQUAL 0)
  string(APPEND _failures "cmake --install ended with ${_rc}:\n${_out}\n")
endif()

string(REPLACE "," ";" _programs "${PROGRAMS}")
if(_programs STREQUAL "")
  string(APPEND _failures "the build names no program\n")
endif()
set(_expected "")
foreach(_p IN LISTS _programs)
  list(APPEND _expected "${BINDIR}/${_p}")
endforeach()
list(APPEND _expected "${BINDIR}/grid_preview.py")
file(GLOB _pages RELATIVE "${SOURCE}" "${SOURCE}/docs/*.md")
foreach(_f README.md ${_pages})
  list(APPEND _expected "${DOCDIR}/${_f}")
  if(EXISTS "${_prefix}/${DOCDIR}/${_f}")
    file(READ "${SOURCE}/${_f}" _want)
    file(READ "${_prefix}/${DOCDIR}/${_f}" _got)
    if(NOT _got STREQUAL _want)
      string(APPEND _failures "${DOCDIR}/${_f} differs from ${_f}\n")
    endif()
  endif()
endforeach()
list(SORT _expected)
file(GLOB_RECURSE _installed LIST_DIRECTORIES false RELATIVE "${_prefix}" "${_prefix}/*")
list(SORT _installed)
if(NOT _installed STREQUAL _expected)
  set(_missing ${_expected})
  if(_installed)
    list(REMOVE_ITEM _missing ${_installed})
  endif()
  set(_extra ${_installed})
  list(REMOVE_ITEM _extra ${_expected})
  list(JOIN _missing ", " _missing)
  list(JOIN _extra ", " _extra)
  string(APPEND _failures "installed files differ: missing [${_missing}], extra [${_extra}]\n")
endif()

foreach(_p IN LISTS _programs)
  execute_process(COMMAND /usr/bin/env "PATH=${_prefix}/${BINDIR}" "${_p}" --version
                  WORKING_DIRECTORY "${_dir}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 10)
  if(NOT _rc EQUAL 0 OR NOT _out STREQUAL "${_p} ${VERSION}\n" OR NOT _err STREQUAL "")
    string(APPEND _failures "${_p} --version from the prefix: status ${_rc}, output [${_out}], errors [${_err}]\n")
  endif()
endforeach()

# The picture script, as a user of the installed copy runs it.
set(_not_run "")
execute_process(COMMAND /usr/bin/python3 -c "import numpy, matplotlib, osgeo.gdal"
                RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
if(NOT _rc EQUAL 0)
  set(_not_run "skipped: the picture script not run from the prefix, /usr/bin/python3 lacks NumPy, matplotlib or GDAL")
else()
  file(MAKE_DIRECTORY "${_dir}/grids")
  file(COPY "${SOURCE}/samples/isoline/anomaly.grd" DESTINATION "${_dir}/grids")
  execute_process(COMMAND /usr/bin/env "PATH=${_prefix}/${BINDIR}" grid_preview.py --quiet anomaly.grd
                  WORKING_DIRECTORY "${_dir}/grids"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
  set(_vrt "")
  if(EXISTS "${_dir}/grids/anomaly.vrt")
    file(READ "${_dir}/grids/anomaly.vrt" _vrt)
  endif()
  string(FIND "${_vrt}" "<VRTDataset rasterXSize=\"161\" rasterYSize=\"121\">" _size_at)
  string(FIND "${_vrt}" ">anomaly.grd</SourceFilename>" _source_at)
  if(NOT _rc EQUAL 0 OR _size_at EQUAL -1 OR _source_at EQUAL -1 OR NOT EXISTS "${_dir}/grids/anomaly.png")
    string(APPEND _failures "grid_preview.py from the prefix: status ${_rc}, output [${_out}], errors [${_err}], "
                            "anomaly.vrt [${_vrt}]\n")
  endif()
endif()

ips_test_end("${_dir}" "${_failures}")
if(NOT _not_run STREQUAL "")
  message("${_not_run}")
endif()
