# Warnings for the project's own code (not for JUCE, whose headers we include as system headers).
add_library(td_warnings INTERFACE)
target_compile_options(td_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
