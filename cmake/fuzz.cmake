# libFuzzer targets (fuzz/*_fuzz.cpp), built only in the "fuzz" preset:
# clang, AddressSanitizer and UndefinedBehaviorSanitizer, and coverage
# instrumentation of the installer, the emulated platform and vlrkpack's
# library they drive.
option(VLRK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(NOT VLRK_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VLRK_FUZZ needs clang++ (cmake --preset fuzz)")
endif()

target_compile_options(vlrk_installer PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(win16_emulated PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vlrkpack_lib PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vlrk_installer_test_hooks PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(win16_dos_hooked PRIVATE -fsanitize=fuzzer-no-link)

add_library(vlrk_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/fuzz/support.cpp)
target_link_libraries(vlrk_fuzz_support PUBLIC vlrk_installer win16_emulated vlrkpack_lib ZLIB::ZLIB)
target_compile_options(vlrk_fuzz_support PRIVATE -fsanitize=fuzzer-no-link)

file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
set(FUZZ_TARGET_NAMES "")
foreach(src ${FUZZ_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE vlrk_fuzz_support vlrk_installer_test_hooks win16_dos_hooked)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  list(APPEND FUZZ_TARGET_NAMES ${name})
endforeach()
add_custom_target(fuzz_targets DEPENDS ${FUZZ_TARGET_NAMES})

# Writes the committed seed corpora (fuzz/corpus); run by hand after a format change.
add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_link_libraries(fuzz_make_seeds PRIVATE vlrkpack_lib ZLIB::ZLIB)
