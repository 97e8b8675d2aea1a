set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# The first python3 on the PATH may not see the system's modules or match its libpython.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Runs the generator and the scenarios")

add_compile_options(-Wall -Wextra -Werror)
# Accessors are called across the libraries all the time, and nobody interposes them.
add_compile_options(-fno-semantic-interposition -fno-plt)
add_link_options(LINKER:-Bsymbolic-functions)
# GCC 12 sees overlapping copies in ordinary std::string concatenation.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# The libraries register their types when loaded, whether or not a symbol of theirs is used.
add_link_options(LINKER:--no-as-needed)

option(CORVANE_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
