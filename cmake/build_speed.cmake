# Keeps the build fast as the code grows: ccache that also hits from another clone, precompiled
# Qt, QCoro and GoogleTest headers shared by the targets that compile alike, and test code built
# without optimisation and with line tables only. Included by the top CMakeLists after the packages
# are found; korvan_speed_up_targets() runs once every part has added its targets, so a new target
# needs no line of its own here.

option(KORVAN_PCH "Precompile the Qt, QCoro and GoogleTest headers" ON)
option(KORVAN_FULL_DEBUG_INFO "Optimised builds carry full debug information, not only line tables" OFF)

# Full debug information at -O2 made up about half of every compilation here (variable locations tracked through
# each optimisation, every type written into every object: a 900 MB application library). Line tables keep
# backtraces, sanitizer reports and profiles naming file and line; a Debug build or -DKORVAN_FULL_DEBUG_INFO=ON
# brings variables and types back for a debugger.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT KORVAN_FULL_DEBUG_INFO)
  add_compile_options(-g1)
endif()

# For qt_add_resources: the resource format without each file's modification time, which is the time of the
# clone's checkout and made every clone's resource objects differ. zstd needs the newer format; zlib does.
set(KORVAN_RCC_OPTIONS --format-version 1 --no-zstd)

# Debug information and __FILE__ name the sources relative to the clone, so objects do not depend on
# where the clone sits.
set(korvan_prefix_maps -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE korvan_build_inside_source)
if(NOT korvan_build_inside_source)
  list(APPEND korvan_prefix_maps -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()
add_compile_options(${korvan_prefix_maps})

find_program(KORVAN_CCACHE_PROGRAM ccache)
if(KORVAN_CCACHE_PROGRAM)
  # The base folder makes ccache hash paths inside the clone as relative ones. The sloppiness lets it
  # cache files that use a precompiled header (whose defines and time stamps it cannot see through)
  # and headers generated moments before (moc output, the precompiled header itself).
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${KORVAN_CCACHE_PROGRAM})
  # With a precompiled header GCC must leave its name in the preprocessed text for ccache to hash it;
  # clang must leave the time stamp out of the header, or no file using it is ever taken from the cache.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

if(KORVAN_BUILD_TESTS)
  # Test programs list their tests when ctest runs, instead of being started after every link.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  # Qt's test library puts the absolute source and build folders of every test target on its compile
  # line (for QFINDTESTDATA, unused here); any other clone would miss the cache on every test file.
  find_package(Qt6 REQUIRED COMPONENTS Test)
  get_target_property(korvan_qttest_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER korvan_qttest_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${korvan_qttest_definitions}")
endif()

# Headers worth precompiling, per package a target compiles against: the ones most sources include.
set(korvan_pch_Core
  <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QJsonValue> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)
set(korvan_pch_QCoroCore <qcoro/qcorotask.h>)
set(korvan_pch_Network <QNetworkAccessManager> <QNetworkReply> <QTcpServer> <QTcpSocket>)
set(korvan_pch_WebSockets <QWebSocket>)
set(korvan_pch_Widgets
  <QApplication> <QColor> <QEvent> <QHBoxLayout> <QLabel> <QPainter> <QPixmap> <QPushButton>
  <QToolButton> <QVBoxLayout> <QWidget>)
set(korvan_pch_Test <QSignalSpy>)
set(korvan_pch_GTest <gtest/gtest.h> <gmock/gmock.h>)

# Every buildable target below a folder.
function(korvan_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    korvan_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The packages (Qt6::X as X, QCoro6::X as QCoroX, GoogleTest as GTest) whose headers and defines
# reach the target's compile line, and the compile options the project's own libraries pass on to it.
function(korvan_compile_usage target out_packages out_options)
  set(packages)
  set(options)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue lib)
    # Private dependencies of static libraries are link-only; generator expressions are not followed.
    if(lib MATCHES "\\$<" OR NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    if(lib MATCHES "^Qt6::(.+)$")
      list(APPEND packages ${CMAKE_MATCH_1})
    elseif(lib MATCHES "^QCoro6::(.+)$")
      list(APPEND packages QCoro${CMAKE_MATCH_1})
    elseif(lib MATCHES "^GTest::")
      list(APPEND packages GTest)
    else()
      get_target_property(imported ${lib} IMPORTED)
      get_target_property(lib_options ${lib} INTERFACE_COMPILE_OPTIONS)
      if(NOT imported AND lib_options)
        list(APPEND options ${lib_options})
      endif()
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out_packages} ${packages} PARENT_SCOPE)
  set(${out_options} ${options} PARENT_SCOPE)
endfunction()

# Test code: its own folder under tests/, or anything compiled against GoogleTest.
function(korvan_is_test_target target packages out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${source_dir})
  if(folder MATCHES "(^|/)tests(/|$)" OR "GTest" IN_LIST packages)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Precompiles, for the target, the headers of the given packages.
function(korvan_use_pch target packages)
  set(headers)
  foreach(package IN LISTS packages)
    if(DEFINED korvan_pch_${package})
      list(APPEND headers ${korvan_pch_${package}})
    endif()
  endforeach()
  if(headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# A target of its own that compiles the precompiled header of one kind of code, against only the
# packages every member of the kind uses. GCC refuses a header made with a define the file being
# compiled lacks, but accepts extra defines the header never looks at (other Qt modules, the
# project's own), so one header serves targets whose Qt modules differ.
function(korvan_add_pch_target name packages options)
  set(source ${CMAKE_BINARY_DIR}/korvan_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only here to build the precompiled header shared by its kind of code.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
  foreach(package IN LISTS packages)
    if(package STREQUAL "GTest")
      target_link_libraries(${name} PRIVATE GTest::gmock)
    elseif(package MATCHES "^QCoro(.+)$" AND TARGET QCoro6::${CMAKE_MATCH_1})
      target_link_libraries(${name} PRIVATE QCoro6::${CMAKE_MATCH_1})
    elseif(TARGET Qt6::${package})
      target_link_libraries(${name} PRIVATE Qt6::${package})
    endif()
  endforeach()
  target_compile_options(${name} PRIVATE ${options})
  korvan_use_pch(${name} "${packages}")
endfunction()

function(korvan_speed_up_targets)
  korvan_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(groups)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(definitions ${target} ${property})
      if(definitions MATCHES "${CMAKE_SOURCE_DIR}|${CMAKE_BINARY_DIR}")
        message(WARNING "${target} puts a folder of this clone into the compile line of all its files, "
          "so ccache misses them in any other clone; set it on the one source file that needs it.")
      endif()
    endforeach()
    korvan_compile_usage(${target} packages inherited_options)
    korvan_is_test_target(${target} "${packages}" is_test)
    if(is_test AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()

    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources source_count)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(NOT KORVAN_PCH OR source_count EQUAL 0 OR NOT "Core" IN_LIST packages OR visibility)
      continue()
    endif()
    # One header per kind of code: product or test, with or without widgets and GoogleTest, with the
    # same options (optimisation, sanitizers).
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options)
    endif()
    list(APPEND options ${inherited_options})
    set(name korvan_pch)
    if(is_test)
      string(APPEND name _test)
    else()
      string(APPEND name _product)
    endif()
    foreach(package Widgets GTest)
      if(package IN_LIST packages)
        string(TOLOWER "_${package}" suffix)
        string(APPEND name ${suffix})
      endif()
    endforeach()
    string(MD5 group "${name};${options}")
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(group_${group}_name ${name})
      set(group_${group}_options "${options}")
      set(group_${group}_members)
    endif()
    list(APPEND group_${group}_members ${target})
    set(packages_${target} ${packages})
    set(sources_${target} ${source_count})
  endforeach()

  set(names)
  foreach(group IN LISTS groups)
    # The shared packages of the members with several files; a member of a single file that lacks
    # one of them goes without.
    set(shared)
    set(first TRUE)
    foreach(pass several any)
      foreach(member IN LISTS group_${group}_members)
        if(pass STREQUAL "several" AND sources_${member} LESS 2)
          continue()
        endif()
        if(first)
          set(shared ${packages_${member}})
          set(first FALSE)
        else()
          set(kept)
          foreach(package IN LISTS shared)
            if(package IN_LIST packages_${member})
              list(APPEND kept ${package})
            endif()
          endforeach()
          set(shared ${kept})
        endif()
      endforeach()
      if(NOT first)
        break()
      endif()
    endforeach()

    set(users)
    set(files 0)
    foreach(member IN LISTS group_${group}_members)
      set(covered TRUE)
      foreach(package IN LISTS shared)
        if(NOT package IN_LIST packages_${member})
          set(covered FALSE)
        endif()
      endforeach()
      if(covered)
        list(APPEND users ${member})
        math(EXPR files "${files} + ${sources_${member}}")
      endif()
    endforeach()
    # A header costs about as much as compiling a few files.
    if(files LESS 4)
      continue()
    endif()
    set(name ${group_${group}_name})
    while(name IN_LIST names)
      string(APPEND name _)
    endwhile()
    list(APPEND names ${name})
    korvan_add_pch_target(${name} "${shared}" "${group_${group}_options}")
    foreach(member IN LISTS users)
      target_precompile_headers(${member} REUSE_FROM ${name})
    endforeach()
  endforeach()
endfunction()
