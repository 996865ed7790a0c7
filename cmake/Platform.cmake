# What differs between the platforms KVO builds for. Code that differs lives in a subfolder
# named after the platform (posix/ or windows/) of the folder that uses it; kvo_component and
# kvo_test_dir take the one of the platform being built.
if(WIN32)
  set(KVO_PLATFORM windows)
  enable_language(RC)
  # Wide Windows calls, no min/max macros, Windows 10 and later; the runtime's localtime_r and
  # gmtime_r, which the code shares with POSIX.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
    _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
  # Every program declares UTF-8 as its code page (command line, environment and narrow file
  # calls in UTF-8, as inside the program) and long paths.
  set(KVO_PROGRAM_RESOURCE ${PROJECT_SOURCE_DIR}/cmake/windows/program.rc)
else()
  set(KVO_PLATFORM posix)
  set(KVO_PROGRAM_RESOURCE "")
endif()

# Programs cross-built for Windows run under Wine, which shows the build machine's root as
# drive Z:. KVO_NATIVE_ROOT goes before a build machine's absolute path to name it as they do.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(KVO_NATIVE_ROOT "Z:")
else()
  set(KVO_NATIVE_ROOT "")
endif()

# kvo_native_path(VAR PATH): the build machine's absolute PATH as the built programs name it.
function(kvo_native_path var path)
  set(${var} "${KVO_NATIVE_ROOT}${path}" PARENT_SCOPE)
endfunction()

# kvo_program(TARGET): what every executable of the project carries (the Windows manifest).
function(kvo_program target)
  if(KVO_PROGRAM_RESOURCE)
    target_sources(${target} PRIVATE ${KVO_PROGRAM_RESOURCE})
  endif()
endfunction()
