# Keeps the build fast as the code grows: ccache that also hits from another clone, precompiled
# Qt, QCoro and GoogleTest headers shared by the targets that compile alike, and test code built
# without optimisation and with line tables only. Included by the top CMakeLists after the packages
# are found; korvan_speed_up_targets() runs once every part has added its targets, so a new target
# needs no line of its own here.

option(KORVAN_PCH "Precompile the Qt, QCoro and GoogleTest headers" ON)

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

# The packages (Qt6::X, QCoro6::X, GTest) whose headers and defines reach the target's compile line,
# plus the compile settings of the project's own libraries on the way: targets with equal results
# compile alike and can share one precompiled header.
function(korvan_compile_usage target out_packages out_settings)
  set(packages)
  set(settings)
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
    if(lib MATCHES "^Qt6::(.+)$" OR lib MATCHES "^QCoro6::(.+)$")
      string(REGEX REPLACE "^(Qt6|QCoro6)::" "" name ${lib})
      if(lib MATCHES "^QCoro6::")
        set(name QCoro${name})
      endif()
      list(APPEND packages ${name})
    elseif(lib MATCHES "^GTest::")
      list(APPEND packages GTest)
    else()
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported)
        foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
          get_target_property(value ${lib} ${property})
          if(value)
            list(APPEND settings "${lib}:${value}")
          endif()
        endforeach()
      endif()
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  list(SORT settings)
  set(${out_packages} ${packages} PARENT_SCOPE)
  set(${out_settings} ${settings} PARENT_SCOPE)
endfunction()

# Test code: its own folder under tests/, or anything compiled against GoogleTest.
function(korvan_is_test_target target packages out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  if(source_dir MATCHES "/tests(/|$)" OR "GTest" IN_LIST packages)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Precompiles, for the target, the headers of the packages it compiles against.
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
    korvan_compile_usage(${target} packages settings)
    korvan_is_test_target(${target} "${packages}" is_test)
    if(is_test AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()

    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources source_count)
    if(NOT KORVAN_PCH OR source_count EQUAL 0 OR NOT "Core" IN_LIST packages)
      continue()
    endif()
    # Targets share a header only when everything that reaches their compile line is the same: GCC
    # refuses a header made with a define (even a Qt module's) that the file being compiled lacks.
    set(signature "${is_test};${packages};${settings}")
    if(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      string(APPEND signature ";exports")
    endif()
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS CXX_VISIBILITY_PRESET POSITION_INDEPENDENT_CODE)
      get_target_property(value ${target} ${property})
      string(APPEND signature ";${property}=${value}")
    endforeach()
    string(MD5 group "${signature}")
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(group_${group}_members)
      set(group_${group}_packages "${packages}")
      set(group_${group}_donor "")
      set(group_${group}_donor_sources 0)
    endif()
    list(APPEND group_${group}_members ${target})
    if(source_count GREATER group_${group}_donor_sources)
      set(group_${group}_donor ${target})
      set(group_${group}_donor_sources ${source_count})
    endif()
  endforeach()

  # A header costs about as much as compiling two files: only worth it for three or more files.
  foreach(group IN LISTS groups)
    set(donor ${group_${group}_donor})
    list(LENGTH group_${group}_members member_count)
    math(EXPR files "${group_${group}_donor_sources} + ${member_count} - 1")
    if(files LESS 3)
      continue()
    endif()
    korvan_use_pch(${donor} "${group_${group}_packages}")
    foreach(member IN LISTS group_${group}_members)
      if(NOT member STREQUAL donor)
        target_precompile_headers(${member} REUSE_FROM ${donor})
      endif()
    endforeach()
  endforeach()
endfunction()
