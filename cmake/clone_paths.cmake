# korvan_clone_paths: the one object of the build that names the clone's folders (see clone_paths.h). It
# includes nothing and differs in every clone, so it is compiled directly rather than through ccache, where it
# could only ever miss and take room.
configure_file(${CMAKE_CURRENT_LIST_DIR}/clone_paths/clone_paths.cpp.in ${CMAKE_BINARY_DIR}/clone_paths/clone_paths.cpp
  @ONLY)
add_library(korvan_clone_paths STATIC ${CMAKE_BINARY_DIR}/clone_paths/clone_paths.cpp)
target_include_directories(korvan_clone_paths PUBLIC ${CMAKE_CURRENT_LIST_DIR}/clone_paths)
set_target_properties(korvan_clone_paths PROPERTIES CXX_COMPILER_LAUNCHER "" AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
