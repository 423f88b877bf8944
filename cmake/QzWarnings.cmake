function(qz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(QZ_SANITIZE)
    # GCC's flow analysis gives false "maybe uninitialized" reports inside the
    # standard library when sanitizer instrumentation is on.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
