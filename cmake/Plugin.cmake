# The VST3 plug-in, its shared code and the embedded resource tables.
find_package(PkgConfig REQUIRED)
# JUCE's CMake links zlib, png and jpeg itself but not the FLAC and Ogg Vorbis libraries its
# audio-format readers call, nor, for targets that reuse another target's compiled modules,
# the image and compression libraries. libsndfile decodes the audio files the resynthesis
# reads (through libmpg123 for MP3).
pkg_check_modules(TD_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib sndfile)

set(TD_ASSETS_DIR "${TD_DEPS_DIR}/assets")
if(NOT EXISTS "${TD_ASSETS_DIR}/fonts/Jost-Bold.ttf")
  message(FATAL_ERROR "Fonts and icons not found in ${TD_ASSETS_DIR}; run scripts/setup.sh first")
endif()

# --- resource tables (order matters: it is the tables' order) ---
juce_add_binary_data(td_binary_data NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES
  "${TD_ASSETS_DIR}/fonts/Oxanium-Regular.ttf"
  "${TD_ASSETS_DIR}/fonts/Jost-Bold.ttf")

set(TD_FACTORY_PRESET_NAMES
  "Boom" "Major Sub" "Pure Sine Sub" "Round Sub" "Sine Kick" "Acid Bass I" "Acid Bass II"
  "Ana Bass I" "Ana Bass II" "Gabber" "Inharmonic Bass" "Square Bassline" "Neutral Stack"
  "Resonant Pad" "Slow Sweep" "Kalimba" "Plucked String" "Soft Synth Keys" "Bright Lead"
  "Drizzek Lead" "Xiaoluo" "Yeah" "Init")
set(TD_FACTORY_PRESET_FILES)
foreach(name IN LISTS TD_FACTORY_PRESET_NAMES)
  if(EXISTS "${CMAKE_SOURCE_DIR}/resources/presets/${name}.xml")
    list(APPEND TD_FACTORY_PRESET_FILES "${CMAKE_SOURCE_DIR}/resources/presets/${name}.xml")
  endif()
endforeach()
if(TD_FACTORY_PRESET_FILES)
  juce_add_binary_data(td_factory_presets NAMESPACE FactoryPresetsData HEADER_NAME FactoryPresetsData.h
    SOURCES ${TD_FACTORY_PRESET_FILES})
else()
  # The framework's generator refuses an empty list; an empty table has the same interface.
  set(dir "${CMAKE_BINARY_DIR}/td_factory_presets/FactoryPresetsData")
  file(WRITE "${dir}/FactoryPresetsData.h" "#pragma once\nnamespace FactoryPresetsData\n{\nextern const char* namedResourceList[];\nextern const char* originalFilenames[];\nconst int namedResourceListSize = 0;\nconst char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);\nconst char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);\n}\n")
  file(WRITE "${dir}/FactoryPresetsData.cpp" "#include \"FactoryPresetsData.h\"\nnamespace FactoryPresetsData\n{\nconst char* namedResourceList[] = { nullptr };\nconst char* originalFilenames[] = { nullptr };\nconst char* getNamedResource (const char*, int& size) { size = 0; return nullptr; }\nconst char* getNamedResourceOriginalFilename (const char*) { return nullptr; }\n}\n")
  add_library(td_factory_presets STATIC "${dir}/FactoryPresetsData.cpp")
  target_include_directories(td_factory_presets INTERFACE "${dir}")
endif()

set(TD_ICON_FILES "${CMAKE_SOURCE_DIR}/resources/icons/TormelDrizzek.svg")
foreach(icon content_copy folder_shared info lock-closed lock-open music_off next open_in_new
             palette piano piano_off previous save)
  list(APPEND TD_ICON_FILES "${TD_ASSETS_DIR}/icons/${icon}.svg")
endforeach()
juce_add_binary_data(td_icon_data NAMESPACE IconData HEADER_NAME IconData.h SOURCES ${TD_ICON_FILES})

foreach(t td_binary_data td_factory_presets td_icon_data)
  set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

# --- the plug-in ---
juce_add_plugin(TormelDrizzek
  PRODUCT_NAME "Tormel Drizzek"
  COMPANY_NAME "Halvek"
  BUNDLE_ID "com.halvek.tormeldrizzek"
  PLUGIN_MANUFACTURER_CODE HLVK
  PLUGIN_CODE Tdzk
  VERSION 2.2.0
  FORMATS VST3
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VST3_CATEGORIES Instrument Synth
  COPY_PLUGIN_AFTER_BUILD FALSE)

# Clang links the sanitizer runtimes into executables only: a sanitized module leaves their
# symbols to the host that loads it, so the framework's no-undefined rule is lifted for it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (TD_FUZZ OR TD_SANITIZE OR TD_TSAN))
  target_link_options(TormelDrizzek_VST3 PRIVATE -Wl,-z,undefs)
endif()

# Floors, lowest first, each including only those below it: the engine (engine/), the helpers
# for text, XML, state ids and diagnostics (base/), the resynthesis and presets, the
# processor (the rest of core/), the editor.
file(GLOB TD_SHARED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/base/*.cpp
  ${CMAKE_SOURCE_DIR}/core/*.cpp
  ${CMAKE_SOURCE_DIR}/resynthesis/*.cpp
  ${CMAKE_SOURCE_DIR}/presets/*.cpp
  ${CMAKE_SOURCE_DIR}/editor/*.cpp)
target_sources(TormelDrizzek PRIVATE ${TD_SHARED_SOURCES})

# The information card's three web pages are build settings.
set(TD_CHANGELOG_URL "" CACHE STRING "Web page of the release notes shown on the information card")
set(TD_MANUAL_URL "" CACHE STRING "Web page of the user manual shown on the information card")
set(TD_ISSUES_URL "" CACHE STRING "Web page of the issue tracker shown on the information card")
set_source_files_properties(${CMAKE_SOURCE_DIR}/editor/InfoOverlay.cpp PROPERTIES COMPILE_DEFINITIONS
  "TD_CHANGELOG_URL=\"${TD_CHANGELOG_URL}\";TD_MANUAL_URL=\"${TD_MANUAL_URL}\";TD_ISSUES_URL=\"${TD_ISSUES_URL}\"")

# The commit id goes only into BuildInfo.cpp, so a new commit recompiles one file.
execute_process(COMMAND git rev-parse --short=7 HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE TD_COMMIT_ID OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set_source_files_properties(${CMAKE_SOURCE_DIR}/core/BuildInfo.cpp PROPERTIES
  COMPILE_DEFINITIONS "TD_COMMIT_ID=\"${TD_COMMIT_ID}\"")

target_compile_definitions(TormelDrizzek PUBLIC
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_include_directories(TormelDrizzek PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(TormelDrizzek
  PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_dsp
    juce::juce_gui_extra
    td_warnings
  PUBLIC
    td_dsp
    td_binary_data
    td_factory_presets
    td_icon_data
    PkgConfig::TD_CODECS
    ${TD_JUCE_CONFIG_FLAGS})

if(TD_PCH)
  file(GLOB TD_JUCE_MODULE_UNITS "${TD_JUCE_DIR}/modules/*/*.cpp")
  set_source_files_properties(${TD_JUCE_MODULE_UNITS} TARGET_DIRECTORY TormelDrizzek
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  td_use_framework_pch(TormelDrizzek)
endif()

# Tests and tools link the shared code and reuse its compiled JUCE modules, so they need its
# include paths and definitions too.
target_include_directories(TormelDrizzek INTERFACE $<TARGET_PROPERTY:TormelDrizzek,INCLUDE_DIRECTORIES>)
target_compile_definitions(TormelDrizzek INTERFACE $<TARGET_PROPERTY:TormelDrizzek,COMPILE_DEFINITIONS>)

set(TD_VST3_BUNDLE_PATH "${CMAKE_BINARY_DIR}/TormelDrizzek_artefacts/${CMAKE_BUILD_TYPE}/VST3/Tormel Drizzek.vst3")

# Licence texts of the embedded fonts and icons travel inside the bundle.
add_custom_command(TARGET TormelDrizzek_VST3 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory "${TD_VST3_BUNDLE_PATH}/Contents/Resources/licenses"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${TD_ASSETS_DIR}/licenses" "${TD_VST3_BUNDLE_PATH}/Contents/Resources/licenses"
  VERBATIM)
