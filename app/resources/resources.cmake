# Resources compiled into the application logic: the Poppins typeface, the theme icons and the check box's tick.
# Included from app/CMakeLists.txt once app_objects exists.
#
# Poppins comes from the npm package listed in scripts/packages-npm.txt, installed at build time into the
# build folder; nothing is fetched while the program runs. Only the Latin subset is taken: it covers
# Italian and the euro sign, and a second subset with the same family name would compete with it for
# every character.

file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages-npm.txt korvan_poppins_package REGEX "^@fontsource/poppins@")
if(NOT korvan_poppins_package)
  message(FATAL_ERROR "scripts/packages-npm.txt names no @fontsource/poppins version")
endif()
find_program(KORVAN_NPM_PROGRAM npm REQUIRED)

set(KORVAN_NPM_DIR ${CMAKE_CURRENT_BINARY_DIR}/npm CACHE PATH "Where the build installs its npm packages")
set(korvan_poppins_dir ${KORVAN_NPM_DIR}/node_modules/@fontsource/poppins)
set(korvan_poppins_files)
foreach(weight 100 200 300 400 500 600 700 800 900)
  foreach(style normal italic)
    list(APPEND korvan_poppins_files ${korvan_poppins_dir}/files/poppins-latin-${weight}-${style}.woff2)
  endforeach()
endforeach()

add_custom_command(
  OUTPUT ${korvan_poppins_files} ${korvan_poppins_dir}/LICENSE
  COMMAND ${KORVAN_NPM_PROGRAM} install --prefix ${KORVAN_NPM_DIR} --no-save --no-audit --no-fund
          --no-package-lock ${korvan_poppins_package}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/packages-npm.txt
  COMMENT "Installing ${korvan_poppins_package} for the bundled typeface"
  VERBATIM)

# The font's licence travels with the font.
set_source_files_properties(${korvan_poppins_dir}/LICENSE PROPERTIES QT_RESOURCE_ALIAS OFL.txt)
qt_add_resources(app_objects korvan_fonts
  PREFIX /fonts/poppins
  BASE ${korvan_poppins_dir}/files
  FILES ${korvan_poppins_files} ${korvan_poppins_dir}/LICENSE
  OPTIONS ${KORVAN_RCC_OPTIONS}
  OUTPUT_TARGETS korvan_font_targets)

qt_add_resources(app_objects korvan_theme_icons
  PREFIX /icons
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons
  FILES
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/theme_light.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/theme_dark.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/theme_system.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/check_box_tick.svg
  OPTIONS ${KORVAN_RCC_OPTIONS}
  OUTPUT_TARGETS korvan_icon_targets)

# The resources of a static library are object libraries of their own; they end up in the shared library.
set_target_properties(${korvan_font_targets} ${korvan_icon_targets} PROPERTIES POSITION_INDEPENDENT_CODE ON)
