# Warnings that catch real faults early, errors when KORVAN_WERROR is on (the test command sets it), and
# the address and undefined-behaviour sanitizers for scripts/sanitize.sh. Included by the top CMakeLists
# before any target exists; Qt's and GoogleTest's headers come in as system headers, so only our code is held
# to them.

option(KORVAN_WERROR "Treat compiler warnings as errors" OFF)
set(KORVAN_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")

add_compile_options(
  -Wall -Wextra -Wno-missing-field-initializers
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
if(KORVAN_WERROR)
  add_compile_options(-Werror)
endif()

if(KORVAN_SANITIZE)
  # A fault stops the program at its first report, so a test cannot pass over it.
  add_compile_options(-fsanitize=${KORVAN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KORVAN_SANITIZE})
endif()
