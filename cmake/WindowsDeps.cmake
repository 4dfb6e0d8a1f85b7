# The libraries of a Windows cross-build. fmt and nlohmann-json are used as
# headers only, taken from the build machine's packages through a folder that
# holds just them (the rest of /usr/include is the build machine's C library).
# GoogleTest is built from Debian's sources with the cross compiler.
set(KETRILO_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
foreach(library fmt nlohmann)
  if(NOT EXISTS "/usr/include/${library}")
    message(FATAL_ERROR "/usr/include/${library} is missing: run scripts/deps.sh windows")
  endif()
  file(MAKE_DIRECTORY "${KETRILO_HOST_HEADERS}")
  file(CREATE_LINK "/usr/include/${library}" "${KETRILO_HOST_HEADERS}/${library}" SYMBOLIC)
endforeach()

add_library(fmt::fmt-header-only INTERFACE IMPORTED)
set_target_properties(fmt::fmt-header-only PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${KETRILO_HOST_HEADERS}"
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${KETRILO_HOST_HEADERS}")

if(KETRILO_BUILD_TESTS)
  set(KETRILO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KETRILO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names its targets GTest::gtest and GTest::gtest_main too.
endif()

# zlib from Debian's MinGW package (libz-mingw-w64-dev), linked statically.
set(ZLIB_USE_STATIC_LIBS ON)
