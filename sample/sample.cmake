# The sample product: VLRK.EXE (our stand-in viewer), its documents and
# generated files, assembled in the build folder and packed by vlrkpack.
# Sets SAMPLE_PRODUCT_DIR (the product folder) and SAMPLE_PAYLOAD (its payload).

# The product's main program is carried inside every payload: keep it small,
# without the sanitizers, and stripped. Its uninstaller is a program of the
# emulated Windows: it links the uninstaller and the platform, compiled once
# more for it without the sanitizers from the same source lists, the real
# side of the platform's seams included.
set(SAMPLE_PLATFORM_SOURCES)
foreach(library vlrk_uninstall win16_emulated win16_dos win16_dos_real win16_strings vlrk_formats)
  get_target_property(sources ${library} SOURCES)
  list(FILTER sources EXCLUDE REGEX "^\\$<")
  list(APPEND SAMPLE_PLATFORM_SOURCES ${sources})
endforeach()
set(SAMPLE_OPTIONS -Wall -Wextra -Os)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND SAMPLE_OPTIONS -Wno-restrict)
endif()
add_library(sample_platform STATIC ${SAMPLE_PLATFORM_SOURCES})
set_target_properties(sample_platform PROPERTIES COMPILE_OPTIONS "${SAMPLE_OPTIONS}")
target_include_directories(sample_platform PUBLIC ${CMAKE_SOURCE_DIR} ${CURSES_INCLUDE_DIRS})
target_link_libraries(sample_platform PUBLIC ${NCURSESW_LIBRARY})

add_executable(sample_vlrk ${CMAKE_SOURCE_DIR}/sample/vlrk/main.cpp)
set_target_properties(sample_vlrk PROPERTIES
  OUTPUT_NAME vlrk
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sample
  COMPILE_OPTIONS "${SAMPLE_OPTIONS}"
  LINK_OPTIONS "-s")
target_link_libraries(sample_vlrk PRIVATE sample_platform)

add_executable(sample_make_files ${CMAKE_SOURCE_DIR}/sample/make_files.cpp)
target_include_directories(sample_make_files PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(sample_make_files PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sample)

set(SAMPLE_PRODUCT_DIR ${CMAKE_BINARY_DIR}/product)
set(SAMPLE_PAYLOAD ${CMAKE_BINARY_DIR}/sample.vlp)
file(GLOB SAMPLE_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/docs/*.txt)

add_custom_command(
  OUTPUT ${SAMPLE_PAYLOAD}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SAMPLE_PRODUCT_DIR}
  COMMAND sample_make_files ${CMAKE_SOURCE_DIR}/sample/docs ${SAMPLE_PRODUCT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:sample_vlrk> ${SAMPLE_PRODUCT_DIR}/VLRK.EXE
  COMMAND vlrkpack build ${SAMPLE_PRODUCT_DIR} --main VLRK.EXE -o ${SAMPLE_PAYLOAD}
  DEPENDS sample_vlrk sample_make_files vlrkpack ${SAMPLE_DOCS}
  COMMENT "Assembling and packing the sample product")
add_custom_target(sample_payload ALL DEPENDS ${SAMPLE_PAYLOAD})
