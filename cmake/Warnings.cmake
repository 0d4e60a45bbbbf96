# zefcalc_warnings(target): the warning set of the project's own code.
function(zefcalc_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wdouble-promotion -Wcast-qual -Wundef)
  if(ZEFCALC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
