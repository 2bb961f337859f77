# ips_library(name [DEPS dep...] [EXTRA_DIRS dir...]): a static library from
# every .cpp in the calling folder and in the named subfolders (the grid
# library's formats/), registered for the test programs to link.
function(ips_library name)
  cmake_parse_arguments(L "" "" "DEPS;EXTRA_DIRS" ${ARGN})
  set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_e IN LISTS L_EXTRA_DIRS)
    list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_e}/*.cpp)
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  add_library(${name} STATIC ${_src})
  set_property(GLOBAL APPEND PROPERTY IPS_LIBRARIES ${name})
  if(IPS_FUZZ)
    # The fuzzers' guide: coverage of the code they test, not of themselves
    # or of the tests built beside them.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(L_DEPS)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  endif()
endfunction()

# ips_program(name DEPS dep...): a console program from every .cpp in the
# calling folder, installed into bin/ and registered for the tests.
function(ips_program name)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY IPS_PROGRAMS ${name})
endfunction()
