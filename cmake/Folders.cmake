# Targets are made of folders: a new source or definition file needs no change to the build.

set(CORVANE_GENERATED ${PROJECT_BINARY_DIR}/generated)

# The generated files, ending in `suffix`, of the definitions below root/folder.
function(corvane_generated result root folder suffix)
  set(root ${PROJECT_SOURCE_DIR}/${root})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${folder}/*.yaml)
  list(TRANSFORM files REPLACE "^(.*)\\.yaml$" "${CORVANE_GENERATED}/\\1.gen.${suffix}")
  set(${result} ${files} PARENT_SCOPE)
endfunction()

# Runs the generator over the given roots. It sees them all at once, as types refer to each other.
function(corvane_definitions)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS platform/typegen/*.py platform/typegen/*.j2)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE definitions CONFIGURE_DEPENDS ${root}/*.yaml)
    corvane_generated(headers ${root} . h)
    corvane_generated(sources ${root} . cpp)
    list(APPEND inputs ${definitions})
    list(APPEND outputs ${headers} ${sources})
  endforeach()
  add_custom_command(
    OUTPUT ${CORVANE_GENERATED}/stamp
    BYPRODUCTS ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=platform
            ${Python3_EXECUTABLE} -B -m typegen --output ${CORVANE_GENERATED} ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E touch ${CORVANE_GENERATED}/stamp
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Generating types")
  add_custom_target(definitions DEPENDS ${CORVANE_GENERATED}/stamp)
endfunction()

# Gives a target the written and the generated sources of the folders below `root`.
function(corvane_folders target root)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE written CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/${folder}/*.cpp)
    corvane_generated(generated ${root} ${folder} cpp)
    target_sources(${target} PRIVATE ${written} ${generated})
  endforeach()
  add_dependencies(${target} definitions)
endfunction()
