# Small helpers shared by every folder of the project.

# Folders are listed by hand in their parent's CMakeLists.txt. This fails the
# configuration when a folder below DIR holds a CMakeLists.txt that its parent does not
# add, since a folder left out would drop its targets and tests without a word.
function(ostrel_check_folders_listed dir)
  get_property(added DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child IN_LIST added)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${child})
      file(RELATIVE_PATH parent ${PROJECT_SOURCE_DIR} ${dir})
      get_filename_component(name ${child} NAME)
      message(FATAL_ERROR "${folder} has a CMakeLists.txt but ${parent}/CMakeLists.txt does "
                          "not add it: add_subdirectory(${name}) is missing")
    endif()
  endforeach()
  foreach(folder IN LISTS added)
    ostrel_check_folders_listed(${folder})
  endforeach()
endfunction()

# ostrel_console_program(<name> SOURCES ... LINKS ...)
# A console executable under its lower-case name, with the capitalised name that
# the system's own scripts call beside it in the build and in the install.
function(ostrel_console_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  ostrel_capitalised_alias(${name})
endfunction()

# Adds a symbolic link with the capitalised name of an executable target.
function(ostrel_capitalised_alias name)
  string(SUBSTRING ${name} 0 1 first)
  string(SUBSTRING ${name} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(alias ${first}${rest})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${name} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${alias}
    VERBATIM)
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  install(CODE "execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink ${name} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${alias})")
endfunction()

# ostrel_add_test(<name> LABEL <label> SOURCES ... LINKS ...)
# One GoogleTest executable; every test in it runs under CTest with the label of its
# subsystem. The shared test main gives each run a private HOME, XDG folders and TMPDIR,
# and runs windows offscreen.
function(ostrel_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} ostrel_test_support)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABEL}")
endfunction()

# ostrel_add_benchmark(<name> SOURCES ... LINKS ...)
function(ostrel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
