# Strict flags shared by every target of ours.
add_library(pinslate_flags INTERFACE)
target_compile_features(pinslate_flags INTERFACE cxx_std_20)
target_compile_options(pinslate_flags INTERFACE -Wall -Wextra -Wpedantic -Werror)
# Tables use designated initializers and leave members at their defaults on purpose.
target_compile_options(pinslate_flags INTERFACE -Wno-missing-field-initializers)
# GCC 12 reports std::string concatenation at -O2 as overlapping memcpy (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(pinslate_flags INTERFACE -Wno-restrict)
endif()
if(WIN32)
  target_compile_definitions(pinslate_flags INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                     _WIN32_WINNT=0x0601 WINVER=0x0601)
  # Two builds of one commit give the same bytes: no link time in the PE header, and no folder
  # of the checkout or the build in what the compiler writes (__FILE__, debug data).
  target_link_options(pinslate_flags INTERFACE -Wl,--no-insert-timestamp)
  target_compile_options(pinslate_flags INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                                                  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/)
endif()

option(PINSLATE_SANITIZE "Build native code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PINSLATE_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  target_compile_options(pinslate_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                  -fno-omit-frame-pointer)
  target_link_options(pinslate_flags INTERFACE -fsanitize=address,undefined)
endif()
