# Settings that only shorten the build; none changes what a configuration checks.

# The instrumented configurations (sanitizers, fuzzing) keep the optimisation level they ask for:
# the framework's recommended flags would put -O3 after it, which costs compile time and makes
# their reports less exact.
set(TD_INSTRUMENTED OFF)
if(TD_FUZZ OR TD_SANITIZE OR TD_TSAN)
  set(TD_INSTRUMENTED ON)
endif()
set(TD_JUCE_CONFIG_FLAGS juce::juce_recommended_config_flags)
if(TD_INSTRUMENTED)
  set(TD_JUCE_CONFIG_FLAGS)
endif()

# Nearly all of the compile time of our own sources and of the tests is the parse of the same few
# framework headers; clang parses them once into a precompiled header (a tenth of the time per
# file). GCC's precompiled header of these headers was slower than parsing them, so it is used
# with clang only. The framework's own module units set their configuration before including
# those headers, so they keep their plain compilation.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(TD_PCH "Precompile the framework headers for our sources and the tests" ON)
else()
  option(TD_PCH "Precompile the framework headers for our sources and the tests" OFF)
endif()
# C++ only (the framework has C units too); $<ANGLE-R> keeps a header's closing bracket from
# ending the expression.
set(TD_PCH_HEADERS
  "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_processors/juce_audio_processors.h$<ANGLE-R>>"
  "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_formats/juce_audio_formats.h$<ANGLE-R>>")

# td_use_framework_pch(<target> [REUSE_FROM <other>] [EXTRA <header>...])
function(td_use_framework_pch target)
  if(NOT TD_PCH)
    return()
  endif()
  cmake_parse_arguments(PCH "" "REUSE_FROM" "EXTRA" ${ARGN})
  # Without a time stamp in the header a compiler cache can reuse the files that include it.
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  if(PCH_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${PCH_REUSE_FROM})
  else()
    set(extra)
    foreach(h IN LISTS PCH_EXTRA)
      list(APPEND extra "$<$<COMPILE_LANGUAGE:CXX>:<${h}$<ANGLE-R>>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${TD_PCH_HEADERS} ${extra})
  endif()
endfunction()
