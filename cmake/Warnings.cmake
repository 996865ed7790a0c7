# kvo_warnings(target): the project's warning set on one target.
function(kvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local)
  if(KVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
