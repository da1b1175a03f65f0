# The Windows build: the installer against the real API, the same resources,
# the payload made by the host build's vlrkpack.
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp)
list(FILTER WIN32_SOURCES EXCLUDE REGEX "_test\\.cpp$")
enable_language(RC)
set(RC_FILE ${CMAKE_SOURCE_DIR}/resources/vlrk.rc)
if(VLRK_PAYLOAD)
  set_source_files_properties(${RC_FILE} PROPERTIES COMPILE_DEFINITIONS "VLRK_PAYLOAD=\"${VLRK_PAYLOAD}\"")
endif()
add_executable(vlrksetup WIN32 ${WIN32_SOURCES} ${DOS_SOURCES} ${RC_FILE})
target_include_directories(vlrksetup PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vlrksetup PRIVATE vlrk_installer)
target_link_options(vlrksetup PRIVATE -static -static-libgcc -static-libstdc++ -mwindows)
