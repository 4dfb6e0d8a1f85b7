# The resources each Windows program of Ketrilo carries: its icon, an
# application manifest and a version record. The icon is made at build time
# from page/icon.svg, the one drawing of it (rsvg-convert draws each size,
# icotool packs them; scripts/deps.sh windows installs both), so it cannot
# drift from the page's and the Linux one.
find_program(KETRILO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KETRILO_ICOTOOL icotool REQUIRED)

set(KETRILO_WINDOWS_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/app/src/resources")
set(KETRILO_WINDOWS_ICON "${PROJECT_BINARY_DIR}/windows/ketrilo.ico")
# The sizes Windows asks for at 100 % to 200 % (small and large icons, lists,
# tiles); 256 is stored as PNG, as Windows stores its own.
set(KETRILO_ICON_SIZES 16 20 24 32 40 48 64 256)
set(icon_commands)
set(icon_images)
foreach(size IN LISTS KETRILO_ICON_SIZES)
  set(png "${PROJECT_BINARY_DIR}/windows/icon-${size}.png")
  list(APPEND icon_commands COMMAND ${KETRILO_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}"
       "${PROJECT_SOURCE_DIR}/page/icon.svg")
  if(size EQUAL 256)
    list(APPEND icon_images -r "${png}")
  else()
    list(APPEND icon_images "${png}")
  endif()
endforeach()
add_custom_command(
  OUTPUT "${KETRILO_WINDOWS_ICON}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/windows"
  ${icon_commands}
  COMMAND ${KETRILO_ICOTOOL} -c -o "${KETRILO_WINDOWS_ICON}" ${icon_images}
  DEPENDS "${PROJECT_SOURCE_DIR}/page/icon.svg"
  COMMENT "Simge: ketrilo.ico"
  VERBATIM)
add_custom_target(ketrilo_windows_icon DEPENDS "${KETRILO_WINDOWS_ICON}")

# Gives `target` (an executable) the icon, the manifest and a version record
# whose file description is `description` (Turkish: Explorer shows it).
function(ketrilo_windows_resources target description)
  set(out "${PROJECT_BINARY_DIR}/windows/${target}")
  set(KETRILO_RC_NAME "${target}")
  set(KETRILO_RC_FILE "${target}.exe")
  set(KETRILO_RC_DESCRIPTION "${description}")
  set(KETRILO_RC_IDS "${KETRILO_WINDOWS_RESOURCE_DIR}/resource_ids.h")
  set(KETRILO_RC_ICON "${KETRILO_WINDOWS_ICON}")
  set(KETRILO_RC_MANIFEST "${out}.manifest")
  configure_file("${KETRILO_WINDOWS_RESOURCE_DIR}/ketrilo.manifest.in" "${out}.manifest" @ONLY)
  configure_file("${KETRILO_WINDOWS_RESOURCE_DIR}/ketrilo.rc.in" "${out}.rc" @ONLY)
  set_source_files_properties("${out}.rc" PROPERTIES
    OBJECT_DEPENDS "${KETRILO_WINDOWS_ICON};${out}.manifest;${KETRILO_RC_IDS}")
  target_sources(${target} PRIVATE "${out}.rc")
  set_target_properties(${target} PROPERTIES KETRILO_FILE_DESCRIPTION "${description}")
  add_dependencies(${target} ketrilo_windows_icon)
endfunction()
