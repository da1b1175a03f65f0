# The Windows build: the bare installer against the real API with the same
# resources, the sample product's main program as a Windows program, the
# sample's installer made from them by the host build's vlrkpack, and the
# driver that plays the action scripts against the real windows under Wine.
enable_language(RC)
# The Win16 layer on real Windows, compiled once for the installer and for
# win16-check. Objects, not an archive: the layer calls the WinMain of the
# program it is linked into, which an archive would leave unresolved.
add_library(win16_win32 OBJECT
  ${CMAKE_SOURCE_DIR}/platform/win32/ansi_names.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/bridge.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/dde_bridge.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/dde_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/disk_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/foreground.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/temporary_copy.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/win16_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/worker_bridge.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/worker_win32.cpp)
target_include_directories(win16_win32 PUBLIC ${CMAKE_SOURCE_DIR})
set(WINDOWS_STATIC -static -static-libgcc -static-libstdc++)
# The same sources give the same bytes: no link time in the headers, and no
# path of the machine that built them (the sources' and the build's folders
# are named relative, wherever a file name is kept).
add_link_options(-Wl,--no-insert-timestamp)
set(NO_BUILD_PATHS $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>
                   $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>)
add_compile_options(${NO_BUILD_PATHS})
foreach(made_before IN ITEMS vlrk_formats vlrk_installer win16_dos win16_strings)
  target_compile_options(${made_before} PRIVATE ${NO_BUILD_PATHS})
endforeach()

# What Windows reads of a program: the version resource (the project's
# version, resources/version_info.rc), the icon in the sizes Windows shows,
# 16, 32 and 48 pixels and 256 for large views, drawn at build time by the
# one drawing of resources/make_icon.py. Where the build finds no Python the
# programs carry the 32 x 32 icon of Windows 3.1 (resources/vlrk.ico) that the
# same drawing made, and the build says so: a machine with the mingw
# packages alone still builds everything.
set(GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/resources/version.h.in ${GENERATED}/version.h @ONLY)
set(WIN32_ICON ${GENERATED}/vlrk-win32.ico)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_command(
    OUTPUT ${WIN32_ICON}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/resources/make_icon.py
            --sizes 16,32,48,256 -o ${WIN32_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_icon.py
    COMMENT "Drawing the icon in 16, 32, 48 and 256 pixels")
else()
  message(WARNING "No Python 3: the Windows programs get the 32 x 32 icon alone "
                  "(resources/vlrk.ico), not the sizes drawn at build time")
  configure_file(${CMAKE_SOURCE_DIR}/resources/vlrk.ico ${WIN32_ICON} COPYONLY)
endif()
add_custom_target(win32_icon DEPENDS ${WIN32_ICON})
# resource_file(TARGET RC): the target's resource script, with what it reads.
function(resource_file target rc)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${RESOURCE_INPUTS};${WIN32_ICON}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/resources ${GENERATED})
  add_dependencies(${target} win32_icon)
endfunction()
file(GLOB RESOURCE_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
# The installer's resource NOTICES (resources/vlrksetup_win32.rc).
list(APPEND RESOURCE_INPUTS ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt)
# Every shipped program tells Terminal Services it needs none of its
# compatibility shims (TERMINAL_SERVER_AWARE).
set(WINDOWS_SHIPPED_LINK -Wl,--tsaware)

# The bare installer, as packagers get it: the installer against the real
# API with its dialogs, icon and manifest, and no payload. Stripped: it is
# shipped, not debugged.
set(RC_FILE ${CMAKE_SOURCE_DIR}/resources/vlrksetup_win32.rc)
# installer(TARGET FOLDER HOOKS...): the bare installer in FOLDER, linked with
# HOOKS, one of the two sides of the test hooks' seams: the real one for what
# ships, the test hooks for the test build (bare/ and test/bare/).
function(installer target folder)
  add_executable(${target} WIN32 ${ARGN} ${CMAKE_SOURCE_DIR}/formats/installer_mark.cpp)
  resource_file(${target} ${RC_FILE})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vlrksetup
                        RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE vlrk_installer win16_win32 win16_dos win16_strings)
  # Sections start on a page in the file as in memory: Wine maps such a
  # section from the file, where the payload's pages stay file-backed and can
  # be given back; any other it reads whole into private memory at start-up
  # (the 64 MB of a large payload, before the first dialog). Windows maps
  # images from the file either way; the cost is under 4 KB a section.
  # Subsystem 6.0: the newest call it makes is RegDeleteTreeA, of Windows
  # Vista; the linker's default, 5.2, would promise Windows XP x64.
  target_link_options(${target} PRIVATE ${WINDOWS_STATIC} ${WINDOWS_SHIPPED_LINK} -mwindows -s
                      -Wl,-Map=${LINK_MAPS}/${target}.map -Wl,--file-alignment,0x1000
                      -Wl,--major-subsystem-version,6,--minor-subsystem-version,0)
endfunction()
# The linker's maps of the stripped programs: what the test hook check reads.
set(LINK_MAPS ${CMAKE_BINARY_DIR}/maps)
file(MAKE_DIRECTORY ${LINK_MAPS})
set(REAL_HOOKS ${CMAKE_SOURCE_DIR}/platform/win32/machine_classes_real.cpp ${DOS3CALL_REAL})
set(TEST_HOOKS ${CMAKE_SOURCE_DIR}/platform/win32/machine_classes_refused.cpp ${DOS3CALL_HOOKED})
installer(vlrksetup ${CMAKE_BINARY_DIR}/bare ${REAL_HOOKS})
installer(vlrksetup_test ${CMAKE_BINARY_DIR}/test/bare ${TEST_HOOKS})

# VLRK.EXE of the sample product, built for Windows.
# It links the uninstaller and the Win16 layer, which starts it (its WinMain
# is the Win16 one); subsystem 6.0 as the installer's, for RegDeleteTreeA.
add_executable(sample_vlrk_win32 WIN32 ${CMAKE_SOURCE_DIR}/sample/vlrk/main_win32.cpp
  ${CMAKE_SOURCE_DIR}/sample/vlrk/start_win32.cpp ${REAL_HOOKS})
resource_file(sample_vlrk_win32 ${CMAKE_SOURCE_DIR}/resources/viewer_win32.rc)
set_target_properties(sample_vlrk_win32 PROPERTIES
  OUTPUT_NAME VLRK
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sample)
target_include_directories(sample_vlrk_win32 PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(sample_vlrk_win32 PRIVATE -Os)
target_link_libraries(sample_vlrk_win32 PRIVATE vlrk_uninstall win16_win32 win16_dos win16_strings)
target_compile_options(vlrk_uninstall PRIVATE ${NO_BUILD_PATHS})
target_link_options(sample_vlrk_win32 PRIVATE ${WINDOWS_STATIC} ${WINDOWS_SHIPPED_LINK} -mwindows -s
                    -Wl,-Map=${LINK_MAPS}/sample_vlrk_win32.map
                    -Wl,--major-subsystem-version,6,--minor-subsystem-version,0)
set(SHIPPED_PROGRAMS $<TARGET_FILE:vlrksetup>)
set(SHIPPED_TARGETS vlrksetup)

# The sample's installer, made as a packager makes one: the host build's
# sample product with the Windows VLRK.EXE in place of the POSIX one, packed
# and embedded into the bare installer by the host's vlrkpack. VLRK_PAYLOAD
# names a ready payload instead.
set(VLRK_HOST_BUILD "" CACHE PATH "Host build folder with vlrkpack and the sample product")
if(VLRK_HOST_BUILD)
  set(WINDOWS_PAYLOAD ${VLRK_PAYLOAD})
  set(PAYLOAD_DEPENDS ${VLRK_PAYLOAD})
  if(NOT WINDOWS_PAYLOAD)
    set(WINDOWS_PRODUCT ${CMAKE_BINARY_DIR}/product)
    set(WINDOWS_PAYLOAD ${CMAKE_BINARY_DIR}/sample.vlp)
    add_custom_command(
      OUTPUT ${WINDOWS_PAYLOAD}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_PRODUCT}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${VLRK_HOST_BUILD}/product ${WINDOWS_PRODUCT}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:sample_vlrk_win32> ${WINDOWS_PRODUCT}/VLRK.EXE
      COMMAND ${VLRK_HOST_BUILD}/vlrkpack build ${WINDOWS_PRODUCT} --main VLRK.EXE -o ${WINDOWS_PAYLOAD}
      DEPENDS sample_vlrk_win32 ${VLRK_HOST_BUILD}/vlrkpack ${VLRK_HOST_BUILD}/sample.vlp
      COMMENT "Packing the sample product with its Windows VLRK.EXE")
    set(PAYLOAD_DEPENDS ${WINDOWS_PAYLOAD} sample_vlrk_win32)
  endif()
  # sample_installer(TARGET BARE OUTPUT): the sample embedded into the bare
  # installer BARE, made as OUTPUT by TARGET.
  function(sample_installer target bare output)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${VLRK_HOST_BUILD}/vlrkpack embed --installer $<TARGET_FILE:${bare}>
              --payload ${WINDOWS_PAYLOAD} -o ${output}
      DEPENDS ${bare} ${VLRK_HOST_BUILD}/vlrkpack ${PAYLOAD_DEPENDS}
      COMMENT "Embedding the sample product into ${bare}")
    add_custom_target(${target} ALL DEPENDS ${output})
  endfunction()
  set(SAMPLE_INSTALLER ${CMAKE_BINARY_DIR}/vlrksetup.exe)
  sample_installer(sample_installer vlrksetup ${SAMPLE_INSTALLER})
  list(APPEND SHIPPED_PROGRAMS ${SAMPLE_INSTALLER})
  list(APPEND SHIPPED_TARGETS sample_installer)
  # The same from the test build's bare installer, for the scenarios that
  # use its hooks (test/vlrksetup.exe).
  sample_installer(test_installer vlrksetup_test ${CMAKE_BINARY_DIR}/test/vlrksetup.exe)
  # One payload rule for both installers: a parallel build runs it once.
  add_custom_target(sample_payload_win32 DEPENDS ${PAYLOAD_DEPENDS})
  add_dependencies(sample_installer sample_payload_win32)
  add_dependencies(test_installer sample_payload_win32)
endif()

# The driver of the Wine tests: a console program, so its diagnostics reach
# the terminal that runs wine.
add_executable(vlrk-driver
  ${CMAKE_SOURCE_DIR}/tools/wine-driver/capture.cpp
  ${CMAKE_SOURCE_DIR}/tools/wine-driver/live.cpp
  ${CMAKE_SOURCE_DIR}/tools/wine-driver/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/wine-driver/session.cpp)
resource_file(vlrk-driver ${CMAKE_SOURCE_DIR}/resources/driver_win32.rc)
target_link_libraries(vlrk-driver PRIVATE vlrk_formats)
target_link_options(vlrk-driver PRIVATE ${WINDOWS_STATIC} ${WINDOWS_SHIPPED_LINK})

# win16-check.exe: the Win16 layer checked from the inside under Wine, with the
# installer's dialogs (no payload) and a WinMain of its own in the installer's
# place.
add_executable(win16-check ${CMAKE_SOURCE_DIR}/platform/win32/win16_win32_check.cpp
  ${CMAKE_SOURCE_DIR}/resources/vlrk.rc ${TEST_HOOKS})
target_link_libraries(win16-check PRIVATE win16_win32 win16_dos win16_strings)
target_include_directories(win16-check PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources)
target_link_options(win16-check PRIVATE ${WINDOWS_STATIC})

# The inflaters the Windows installer links, compared on the payload fuzz
# target's seeds under Wine (tests/wine/inflaters.sh): the host's test, built
# with mingw against the few googletest macros it uses
# (tests/windows/mini_gtest). The scenario copies the seeds to C:\vlrk-source.
if(ISAL_LIBRARY)
  add_executable(inflater-test ${CMAKE_SOURCE_DIR}/payload/inflater_test.cpp)
  target_include_directories(inflater-test PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows/mini_gtest)
  target_compile_definitions(inflater-test PRIVATE VLRK_SOURCE_DIR="C:/vlrk-source")
  target_link_libraries(inflater-test PRIVATE vlrk_installer)
  target_link_options(inflater-test PRIVATE ${WINDOWS_STATIC})
endif()

# The end-to-end scenarios under Wine; scripts/wine-tests.sh runs them when
# Wine can be had.
enable_testing()
file(GLOB WINE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.sh)
foreach(script ${WINE_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME wine_${name} COMMAND bash ${script})
  set_tests_properties(wine_${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 ENVIRONMENT
    "VLRK_WINDOWS_BUILD=${CMAKE_BINARY_DIR};VLRK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VLRK_HOST_BUILD=${VLRK_HOST_BUILD}")
endforeach()

# Two clean builds in two folders give the same bytes (about 30 s: it runs
# with the scenarios, not with every build).
add_test(NAME windows_reproducible COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/reproducible.sh)
set_tests_properties(windows_reproducible PROPERTIES TIMEOUT 900 ENVIRONMENT
  "VLRK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VLRK_HOST_BUILD=${VLRK_HOST_BUILD};JOBS=2")

# What Windows reads of every shipped program: the table, and a check that
# each has its version strings, TERMINAL_SERVER_AWARE and a subsystem that
# its calls can run on (tests/windows/described.py); and that the installers,
# which link zlib and isa-l, carry THIRD-PARTY-NOTICES.txt whole, the one a
# packager makes with vlrkpack embed as well as the bare one.
if(Python3_Interpreter_FOUND)
  set(DESCRIBED_INSTALLERS $<TARGET_FILE:vlrksetup>)
  if(VLRK_HOST_BUILD)
    list(APPEND DESCRIBED_INSTALLERS ${SAMPLE_INSTALLER})
  endif()
  add_test(NAME windows_described COMMAND ${Python3_EXECUTABLE}
           ${CMAKE_SOURCE_DIR}/tests/windows/described.py ${CMAKE_OBJDUMP} ${CMAKE_RC_COMPILER}
           $<TARGET_FILE:sample_vlrk_win32> $<TARGET_FILE:vlrk-driver>
           --notices ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt ${DESCRIBED_INSTALLERS})
endif()

# Every program we ship must start on a bare Windows: its imports are checked
# against the DLLs that Windows always has (cmake/check_imports.cmake).
set(IMPORTS_STAMP ${CMAKE_BINARY_DIR}/imports.checked)
list(APPEND SHIPPED_PROGRAMS $<TARGET_FILE:sample_vlrk_win32> $<TARGET_FILE:vlrk-driver>)
add_custom_command(
  OUTPUT ${IMPORTS_STAMP}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DSTAMP=${IMPORTS_STAMP}
          "-DFILES=${SHIPPED_PROGRAMS}" -P ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake
  DEPENDS ${SHIPPED_TARGETS} sample_vlrk_win32 vlrk-driver
          ${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake
  COMMENT "Checking the DLLs the shipped programs import"
  VERBATIM)
add_custom_target(check_imports ALL DEPENDS ${IMPORTS_STAMP})

# No test hook in what ships: its name is not in any shipped program, and
# the link maps of the stripped ones name no function of a hooks file.
set(HOOKS_STAMP ${CMAKE_BINARY_DIR}/test-hooks.checked)
add_custom_command(
  OUTPUT ${HOOKS_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSTAMP=${HOOKS_STAMP} "-DFILES=${SHIPPED_PROGRAMS}"
          "-DMAPS=${LINK_MAPS}/vlrksetup.map;${LINK_MAPS}/sample_vlrk_win32.map"
          -P ${CMAKE_SOURCE_DIR}/cmake/check_test_hooks.cmake
  DEPENDS ${SHIPPED_TARGETS} sample_vlrk_win32 vlrk-driver
          ${CMAKE_SOURCE_DIR}/cmake/check_test_hooks.cmake
  COMMENT "Checking that no shipped program holds a test hook"
  VERBATIM)
add_custom_target(check_test_hooks ALL DEPENDS ${HOOKS_STAMP})
