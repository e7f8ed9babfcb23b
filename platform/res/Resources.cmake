# The resource build functions, corvane_resources() and corvane_data_images(), for every
# module's CMakeLists.txt: platform/CMakeLists.txt includes this file before it adds any
# module, so modules that sort before res/ (dialogs, menus, ...) can call them too.
include_guard(GLOBAL)

# corvane_resources(TARGET file.rc [MODULE name] [FUNCTION name])
#   Compiles file.rc (and the .pxa images and #include headers it names) into a generated
#   C++ file added to TARGET, which then holds the bundle and registers it under MODULE
#   (default: the target's name) for res::bindModule; FUNCTION names the accessor that
#   returns the bundle bytes (default res_bundle_<module>). Links TARGET with plat_res.
function(corvane_resources target rc_file)
  cmake_parse_arguments(ARG "" "MODULE;FUNCTION" "" ${ARGN})
  get_filename_component(rc_abs ${rc_file} ABSOLUTE)
  get_filename_component(rc_name ${rc_file} NAME_WE)
  if(NOT ARG_MODULE)
    set(ARG_MODULE ${target})
  endif()
  if(NOT ARG_FUNCTION)
    string(MAKE_C_IDENTIFIER "res_bundle_${ARG_MODULE}" ARG_FUNCTION)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_name}_res.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND corv-rcc ${rc_abs} -o ${out} --module ${ARG_MODULE} --function ${ARG_FUNCTION} --depfile ${out}.d
    DEPENDS corv-rcc ${rc_abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rc_file} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  if(NOT target STREQUAL "plat_res")
    target_link_libraries(${target} PRIVATE plat_res)
  endif()
endfunction()

# corvane_data_images(NAME DIR folder IMAGES source.pxa=FILE.ICO ...)
#   The data files components look up by file name (def.ico, corvabk.bmp, ...): each .pxa
#   becomes FILE.ICO, FILE.CUR or FILE.BMP in `folder` (by the extension given), built by the
#   custom target NAME.
function(corvane_data_images name)
  cmake_parse_arguments(ARG "" "DIR" "IMAGES" ${ARGN})
  set(outputs)
  foreach(pair ${ARG_IMAGES})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 source)
    list(GET parts 1 file)
    get_filename_component(source_abs ${source} ABSOLUTE)
    set(out ${ARG_DIR}/${file})
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_DIR}
      COMMAND corv-rcc --emit-file ${source_abs} ${out}
      DEPENDS corv-rcc ${source_abs}
      COMMENT "Writing ${file}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${outputs})
endfunction()
