# With KVO_FUZZ every library and program is compiled with coverage instrumentation for the
# fuzzer and with the address and undefined-behaviour checks, so a fuzz target sees the edges of
# the engine it drives and a memory error anywhere below it stops the run. Only the fuzz targets
# link the fuzzer's main (fuzz/CMakeLists.txt); everything else links the sanitizer runtimes.
if(KVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KVO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
