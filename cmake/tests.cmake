# Unit tests beside the code they test; end-to-end runs of the built installer.
enable_testing()
find_package(GTest REQUIRED)

include(GoogleTest)

# The platform's tests (the emulated Windows, the DOS services, the formats)
# link the platform alone: they neither need nor see the installer.
file(GLOB_RECURSE PLATFORM_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/platform/*_test.cpp ${CMAKE_SOURCE_DIR}/formats/*_test.cpp)
add_executable(platform_tests ${PLATFORM_TEST_SOURCES}
               ${CMAKE_SOURCE_DIR}/tests/unit/above_nothing.cpp)
target_link_libraries(platform_tests PRIVATE win16_emulated win16_dos_hooked GTest::gtest GTest::gtest_main)

# The installer's tests, vlrkpack's and the installation-wide ones.
file(GLOB_RECURSE UNIT_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/startup/*_test.cpp ${CMAKE_SOURCE_DIR}/wizard/*_test.cpp
     ${CMAKE_SOURCE_DIR}/payload/*_test.cpp ${CMAKE_SOURCE_DIR}/shell/*_test.cpp
     ${CMAKE_SOURCE_DIR}/settings/*_test.cpp ${CMAKE_SOURCE_DIR}/fs/*_test.cpp
     ${CMAKE_SOURCE_DIR}/uninstall/*_test.cpp
     ${CMAKE_SOURCE_DIR}/tools/*_test.cpp ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
add_executable(unit_tests ${UNIT_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/unit/above_installer.cpp)
target_link_libraries(unit_tests PRIVATE vlrk_installer vlrk_installer_test_hooks vlrk_uninstall win16_emulated win16_dos_hooked vlrkpack_lib GTest::gtest GTest::gtest_main)

foreach(tests platform_tests unit_tests)
  add_dependencies(${tests} vlrk_resources) # tests read the built dialog templates
  target_compile_definitions(${tests} PRIVATE
    VLRK_BUILD_DIR="${CMAKE_BINARY_DIR}" VLRK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Every parameterised case is named for what it tests; its value, which may
  # be a struct printed as raw bytes, stays out of the name.
  gtest_discover_tests(${tests} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "WIN16_PREFIX=")
endforeach()

# The DOS calls and the folder index once more where every call reads the
# kernel's notices, as where io_uring cannot be had.
add_test(NAME platform_tests_reading_notices
         COMMAND platform_tests --gtest_filter=DosTest.*:DosPathHost.*:FolderNotices.*)
set_tests_properties(platform_tests_reading_notices PROPERTIES
                     ENVIRONMENT "WIN16_PREFIX=;WIN16_NO_IO_URING=1")
# And where the ring only polls them, as where the kernel cannot read them.
add_test(NAME platform_tests_polled_notices
         COMMAND platform_tests --gtest_filter=DosTest.*:DosPathHost.*)
set_tests_properties(platform_tests_polled_notices PROPERTIES
                     ENVIRONMENT "WIN16_PREFIX=;WIN16_IO_URING_POLL=1")

# What each layer may include (docs/architecture.md).
add_test(NAME layering_includes COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layering/includes.sh
                                        ${CMAKE_SOURCE_DIR})
# The check itself, against planted includes.
add_test(NAME layering_plants COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layering/plants.sh)

file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script ${E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script})
  # 77: the test cannot run here (it says why), as for a full disk it cannot mount.
  set_tests_properties(e2e_${name} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
    "VLRK_BUILD_DIR=${CMAKE_BINARY_DIR};VLRK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()
