# Tests of a Windows build that cannot run there, each with the reason. Each
# stands in CTest as one skipped test that says why, so a run under Wine
# shows what it did not cover.
function(ketrilo_windows_skip_test name reason)
  add_test(NAME ${name}.windows_skip COMMAND ${CMAKE_COMMAND} -E echo "skipped on Windows: ${reason}")
  set_tests_properties(${name}.windows_skip PROPERTIES SKIP_REGULAR_EXPRESSION "skipped on Windows")
endfunction()

# Leaves test files out of a suite's sources: pairs of a file and its reason.
function(ketrilo_windows_skip suite sources_var)
  set(sources ${${sources_var}})
  set(i 0)
  list(LENGTH ARGN count)
  while(i LESS count)
    list(GET ARGN ${i} file)
    math(EXPR j "${i} + 1")
    list(GET ARGN ${j} reason)
    list(FILTER sources EXCLUDE REGEX "/?${file}$")
    get_filename_component(name ${file} NAME_WE)
    ketrilo_windows_skip_test(${suite}.${name} "${reason}")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
