# arvale_embed_reports(TARGET DIR)
#
# Compiles every *.rpt template in DIR into TARGET: one generated source holds the texts and registers
# each under its file's base name, for arvale::report::TemplateText(name). The source is regenerated
# whenever a template changes, and a template added to DIR is picked up at the next build.
#
# TARGET is usually a static library, whose objects the linker drops when nothing refers to them. So
# the generated source also defines a marker symbol, and every target that links TARGET is told to
# require it; the registration then always reaches the program.
#
# Template names must be unique in the whole program; a second template of the same name stops the
# configuration with a message naming both files.

function(arvale_embed_reports target dir)
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedReportsScript.cmake")
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB templates CONFIGURE_DEPENDS "${dir}/*.rpt")
  list(SORT templates)
  if(NOT templates)
    message(WARNING "arvale_embed_reports(${target}): no *.rpt file in ${dir}")
  endif()

  get_property(known GLOBAL PROPERTY ARVALE_REPORT_TEMPLATES)
  foreach(file IN LISTS templates)
    get_filename_component(name "${file}" NAME_WE)
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "Report template ${file}: use letters, digits and _ in its name")
    endif()
    foreach(entry IN LISTS known)
      string(REPLACE "=" ";" pair "${entry}")
      list(GET pair 0 other_name)
      list(GET pair 1 other_file)
      if(other_name STREQUAL name AND NOT other_file STREQUAL file)
        message(FATAL_ERROR "Report template name '${name}' is used twice: ${other_file} and ${file}")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY ARVALE_REPORT_TEMPLATES "${name}=${file}")
  endforeach()

  string(MAKE_C_IDENTIFIER "${target}" id)
  set(marker "arvale_report_templates_${id}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_report_templates.cpp")
  string(REPLACE ";" "|" template_args "${templates}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DMARKER=${marker} "-DTEMPLATES=${template_args}"
            -P ${script}
    DEPENDS ${templates} ${script}
    COMMENT "Embedding report templates of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  target_link_libraries(${target} PUBLIC arvale_report)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
    if(MSVC)
      target_link_options(${target} INTERFACE "/INCLUDE:${marker}")
    elseif(APPLE)
      target_link_options(${target} INTERFACE "LINKER:-u,_${marker}")
    else()
      target_link_options(${target} INTERFACE "LINKER:--undefined=${marker}")
    endif()
  endif()
endfunction()
