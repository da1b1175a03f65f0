# vlrkpack, the sample product, the resources and the finished installer.
# vlrkpack is the formats and the payload's archive format with zlib: no
# emulated Windows, no terminal. Its tests link the same library.
# `vlrkpack notices` prints THIRD-PARTY-NOTICES.txt as the sources hold it,
# compiled in: a copy of vlrkpack needs no file beside it to say it.
set(NOTICES_TEXT_FILE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NOTICES_TEXT_FILE})
file(READ ${NOTICES_TEXT_FILE} NOTICES_TEXT)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/notices.cpp @ONLY CONTENT
  "// Made by the build from THIRD-PARTY-NOTICES.txt.\n#include \"tools/vlrkpack/pack.h\"\n\
std::string_view vlrkpack::ThirdPartyNotices() {\n    return R\"notices(@NOTICES_TEXT@)notices\";\n}\n")
add_library(vlrkpack_lib STATIC
  ${CMAKE_BINARY_DIR}/generated/notices.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/build.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/cli.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/embed.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/files.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/list.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/pe_image.cpp
  ${CMAKE_SOURCE_DIR}/tools/vlrkpack/targets.cpp)
target_link_libraries(vlrkpack_lib PUBLIC vlrk_formats ZLIB::ZLIB)
add_executable(vlrkpack ${CMAKE_SOURCE_DIR}/tools/vlrkpack/main.cpp)
target_link_libraries(vlrkpack PRIVATE vlrkpack_lib)

find_program(WINDRES NAMES x86_64-w64-mingw32-windres windres REQUIRED)

set(RESOURCE_RES ${CMAKE_BINARY_DIR}/vlrk.res)
file(GLOB RESOURCE_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
add_custom_command(
  OUTPUT ${RESOURCE_RES}
  COMMAND ${WINDRES} --input-format=rc --output-format=res
          -I ${CMAKE_SOURCE_DIR}/resources -i ${CMAKE_SOURCE_DIR}/resources/vlrk.rc -o ${RESOURCE_RES}
  DEPENDS ${RESOURCE_INPUTS}
  COMMENT "Compiling the installer's resources")
add_custom_target(vlrk_resources DEPENDS ${RESOURCE_RES})

# The sample product; sample.cmake sets SAMPLE_PAYLOAD, the payload embedded below.
include(${CMAKE_SOURCE_DIR}/sample/sample.cmake)

# The sample's installer, build/vlrksetup: the bare executable with the
# resources and the sample payload appended. Its target has a name of its
# own: a target named like the file it makes is a rule that makes itself
# (make drops it as circular and embeds again each time; Ninja refuses it).
set(VLRKSETUP ${CMAKE_BINARY_DIR}/vlrksetup)
add_custom_command(
  OUTPUT ${VLRKSETUP}
  COMMAND vlrkpack embed --installer $<TARGET_FILE:vlrksetup-bare> --resources ${RESOURCE_RES}
          --payload ${SAMPLE_PAYLOAD} -o ${VLRKSETUP}
  DEPENDS vlrkpack vlrksetup-bare ${RESOURCE_RES} ${SAMPLE_PAYLOAD}
  COMMENT "Embedding the payload into vlrksetup")
add_custom_target(sample_installer ALL DEPENDS ${VLRKSETUP})
# The payload and the resources are made by their own targets: were their
# rules run from here as well, a parallel build would run them twice at once.
add_dependencies(sample_installer sample_payload vlrk_resources)

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE vlrk_installer win16_emulated win16_dos_real ZLIB::ZLIB)
endforeach()
include(${CMAKE_SOURCE_DIR}/cmake/package.cmake)

# vlrk-progman: a person's Program Manager on the emulated machine, to open
# the items an installation made (the uninstaller among them).
add_executable(vlrk-progman ${CMAKE_SOURCE_DIR}/tools/progman/main.cpp)
target_link_libraries(vlrk-progman PRIVATE win16_emulated win16_dos_real)
